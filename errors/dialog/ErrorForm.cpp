#include "errors/dialog/ErrorForm.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "errors/ErrorLog.h"
#include "errors/ErrorSys.h"
#include "platform/DesktopServices.h"
#include "platform/Fonts.h"

namespace velmor {

namespace {

// NOTE: the dialog is 600 × 140 with its frame; Qt places the client area and the window
// manager adds the frame, so the client is 600 less a 3-pixel border on each side wide and
// 107 high. Every control below sits where it would in that client area.
constexpr int kClientWidth = 594;
constexpr int kClientHeight = 107;
constexpr int kDetailsHeight = 265;
constexpr int kMemo1WidthLess = kClientWidth - 582;
constexpr int kDetailsRightGap = kClientWidth - 512;
constexpr int kMemo2Top = 110;

QString Shown(const std::string& cText) {
  std::string text;
  text.reserve(cText.size());
  for (std::size_t i = 0; i < cText.size(); ++i) {
    if (cText[i] == '\r' && i + 1 < cText.size() && cText[i + 1] == '\n') continue;
    text += cText[i];
  }
  return ToUnicode(text);
}

QString DetailsLabel() {
  return ToUnicode(MsgText(32803));
}

}  // namespace

TErrorForm::TErrorForm(std::string cMessageText, std::vector<std::string> aOptionTexts,
                       std::string cLog, QWidget* oParent)
    : QDialog(oParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      cMessage(std::move(cMessageText)),
      aOptions(std::move(aOptionTexts)),
      log_(std::move(cLog)) {
  setWindowTitle(ToUnicode(MsgText(32796)));
  setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
  setModal(true);
  resize(kClientWidth, kClientHeight);

  oMemo1 = new QPlainTextEdit(this);
  oMemo1->setObjectName("oMemo1");
  oMemo1->setGeometry(6, 8, 582, 60);
  oMemo1->setReadOnly(true);
  oMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  oMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  oMemo1->setPlainText(Shown(cMessage));

  for (std::size_t i = 0; i < aOptions.size(); ++i) {
    auto* button = new QPushButton(ToUnicode(aOptions[i]), this);
    button->setObjectName(QString("oButton%1").arg(i + 1));
    button->setGeometry(static_cast<int>(i) * 80 + 5, 75, 75, 25);
    const int result = static_cast<int>(i) + 1;
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons_.push_back(button);
  }

  oDetails = new QPushButton(DetailsLabel() + " >>>", this);
  oDetails->setObjectName("oDetails");
  oDetails->setGeometry(kClientWidth - kDetailsRightGap, 75, 75, 25);
  FitCaption(oDetails, oDetails->width());
  connect(oDetails, &QPushButton::clicked, this, &TErrorForm::Details);

  oMemo2 = new QPlainTextEdit(this);
  oMemo2->setObjectName("oMemo2");
  oMemo2->setGeometry(6, kMemo2Top, 582, 150);
  oMemo2->setReadOnly(true);
  // The log's lines keep their shape (its titles are 79 characters wide).
  oMemo2->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  oMemo2->setFont(mono);
  oMemo2->setPlainText(Shown(log_));
  oMemo2->hide();

  if (!buttons_.empty()) {
    buttons_.front()->setDefault(true);
    buttons_.front()->setFocus();
  }
}

int TErrorForm::Run() {
  const int result = exec();
  return result >= 1 ? result : 1;
}

void TErrorForm::Details() {
  if (oDetails->text().startsWith('<')) {
    oDetails->setText(DetailsLabel() + " >>>");
    FitCaption(oDetails, oDetails->width());
    resize(width(), kClientHeight * nScale / 100);
    oMemo2->hide();
  } else {
    oDetails->setText("<<< " + DetailsLabel());
    FitCaption(oDetails, oDetails->width());
    resize(width(), kDetailsHeight * nScale / 100);
    // The log as written, with its CR LF, rather than the pane's own line ends.
    if (Platform().setClipboardText) Platform().setClipboardText(log_);
    oMemo2->show();
  }
}

void TErrorForm::WMNCLButtonDblClk() {
  if (isMaximized()) {
    showNormal();
    oDetails->setEnabled(true);
  } else {
    if (!oDetails->text().startsWith('<')) Details();
    showMaximized();
    oDetails->setEnabled(false);
  }
  memo2Fills_ = true;
  FitMemo2();
}

bool TErrorForm::event(QEvent* e) {
  // Where the platform reports clicks on the caption bar (on X11 the window manager owns
  // it and keeps them).
  if (e->type() == QEvent::NonClientAreaMouseButtonDblClick) {
    WMNCLButtonDblClk();
    return true;
  }
  return QDialog::event(e);
}

void TErrorForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  oMemo1->resize(width() - kMemo1WidthLess, oMemo1->height());
  oDetails->move(width() - kDetailsRightGap, oDetails->y());
  if (memo2Fills_) FitMemo2();
}

void TErrorForm::keyPressEvent(QKeyEvent* e) {
  // NOTE: Esc does not close the dialog: closing answers "&Terminar", and a stray key must
  // not end the program.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TErrorForm::FitMemo2() {
  oMemo2->setGeometry(6, kMemo2Top, width() - 13, height() - kMemo2Top - 6);
}

int ShowError(const std::string& cMessage, const std::vector<std::string>& aOptions) {
  // NOTE: without the widget toolkit running no dialog can exist; the error then counts
  // as closed (Terminar) instead of aborting the process inside Qt.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 1;
  std::string log;
  QFile file(QString::fromLatin1(kErrorLogName));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    log.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  // NOTE: the application's main window owns the dialog (modal over it, centred on it);
  // without one Qt centres the dialog on the screen. The owner may be destroyed while the
  // dialog runs, and a destroyed dialog counts as closed.
  OwnedDialog<TErrorForm> form(
      new TErrorForm(cMessage, aOptions, std::move(log), WindowOfHandle(Platform().mainWindow())));
  return form->Run();
}

void InstallErrorDialog() {
  SetShowErrorHook(&ShowError);
}

}  // namespace velmor
