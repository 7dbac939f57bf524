#include "platform/QtMessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "platform/DesktopServices.h"
#include "platform/MessageBoxStyle.h"

namespace velmor {

namespace {
QMessageBox::StandardButton StandardButtonOf(int nButton) {
  switch (nButton) {
    case idbutton::kOk:
      return QMessageBox::Ok;
    case idbutton::kCancel:
      return QMessageBox::Cancel;
    case idbutton::kAbort:
      return QMessageBox::Abort;
    case idbutton::kRetry:
      return QMessageBox::Retry;
    case idbutton::kIgnore:
      return QMessageBox::Ignore;
    case idbutton::kYes:
      return QMessageBox::Yes;
    case idbutton::kNo:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
  }
}

// The program's boxes speak Portuguese whatever the desktop's language; their buttons
// do too, so a box never shows Portuguese text over buttons in another language.
QString CaptionOf(int nButton) {
  switch (nButton) {
    case idbutton::kOk:
      return QStringLiteral("OK");
    case idbutton::kCancel:
      return QStringLiteral("Cancelar");
    case idbutton::kAbort:
      return QStringLiteral("Anular");
    case idbutton::kRetry:
      return QStringLiteral("Repetir");
    case idbutton::kIgnore:
      return QStringLiteral("Ignorar");
    case idbutton::kYes:
      return QStringLiteral("&Sim");
    case idbutton::kNo:
      return QStringLiteral("&Não");
    default:
      return {};
  }
}

QMessageBox::Icon QtIconOf(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kStop:
      return QMessageBox::Critical;
    case MessageBoxIcon::kQuestion:
      return QMessageBox::Question;
    case MessageBoxIcon::kWarning:
      return QMessageBox::Warning;
    case MessageBoxIcon::kInformation:
      return QMessageBox::Information;
    case MessageBoxIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

QString DisplayText(std::string_view cText) {
  QString text = ToUnicode(cText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// Qt reads "[*]" in a window title as the place of the modified mark and hides it; doubled,
// it shows as typed.
QString DisplayTitle(std::string_view cCaption) {
  return ToUnicode(cCaption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// QMessageBox guesses an Esc button when none is set (Abort in an Abort/Retry/Ignore box).
// Boxes that must be answered through a button refuse Esc and the close box instead.
class PlatformMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  void SetEscape(QAbstractButton* button) {
    escape_ = button;
    setEscapeButton(button);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (escape_ == nullptr && event->matches(QKeySequence::Cancel)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    if (escape_ == nullptr) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  QAbstractButton* escape_{nullptr};
};
}  // namespace

int ShowQtMessageBox(const MessageBoxRequest& request) {
  const MessageBoxStyle style = DecodeMessageBoxStyle(request.nFlags);
  if (style.aButtons.empty()) return 0;

  QWidget* owner = style.lTaskModal ? nullptr : DialogOwner(request.hOwner);
  OwnedDialog<PlatformMessageBox> box(new PlatformMessageBox(owner));
  box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box->setWindowTitle(DisplayTitle(request.cCaption));
  box->setTextFormat(Qt::PlainText);
  box->setText(DisplayText(request.cText));
  box->setIcon(QtIconOf(style.icon));

  // Each button is made as a standard one, for its icon and keys, given the program's
  // caption, and then re-added with one common role: the button box sorts buttons by role
  // in the desktop's own order, and one role keeps the order they were added in.
  std::vector<std::pair<QAbstractButton*, int>> numbers;
  for (const int nButton : style.aButtons) {
    QPushButton* button = box->addButton(StandardButtonOf(nButton));
    button->setText(CaptionOf(nButton));
    box->removeButton(button);
    box->addButton(button, QMessageBox::ActionRole);
    numbers.emplace_back(button, nButton);
    if (nButton == style.nDefault) box->setDefaultButton(button);
    if (nButton == style.nEscape) box->SetEscape(button);
  }
  if (style.nEscape == 0) {
    // As on the original platform, the close box is not offered where Esc is refused.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  }
  if (style.lTopmost) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);

  box->exec();
  if (!box) return 0;
  for (const auto& [button, nButton] : numbers) {
    if (button == box->clickedButton()) return nButton;
  }
  return 0;
}

}  // namespace velmor
