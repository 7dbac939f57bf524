#include "ui/SplitButton.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>

#include "core/Cp1252.h"

namespace velmor {

TSplitButton::TSplitButton(TReBar* oParent) : QToolButton(oParent) {
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAutoRaise(false);
  setFocusPolicy(Qt::TabFocus);
  oParent->AddBand(this);
}

void TSplitButton::SetCaption(std::string_view cCaption) {
  caption_ = std::string(cCaption);
  // The caption as one line, however it is broken on the button.
  setAccessibleName(ToUnicode(caption_));
  ShowCaption();
}

void TSplitButton::SetMultiLine(bool lMultiLine) {
  multiLine_ = lMultiLine;
  ShowCaption();
}

void TSplitButton::SetPopupMenu(TPopupMenu* oMenu) {
  setMenu(oMenu != nullptr ? oMenu->oMenu() : nullptr);
}

void TSplitButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && menu() != nullptr) {
    showMenu();
    return;
  }
  QToolButton::keyPressEvent(event);
}

void TSplitButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  ShowCaption();
}

void TSplitButton::ShowCaption() {
  const QString caption = ToUnicode(caption_);
  if (!multiLine_) {
    setText(caption);
    return;
  }
  // Words go on one line while they fit beside the drop-down arrow.
  const QFontMetrics metrics(font());
  const int room = std::max(10, width() - 24);
  QStringList lines;
  QString line;
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > room) {
      lines << line;
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.isEmpty()) lines << line;
  setText(lines.join(QLatin1Char('\n')));
}

}  // namespace velmor
