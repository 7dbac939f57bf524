#include "ui/ProgramDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include "platform/Application.h"

namespace velmor {

void TProgramDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
        button->click();
      } else if (Application().lUseReturn) {
        focusNextChild();
      }
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace velmor
