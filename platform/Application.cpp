#include "platform/Application.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "core/AppTitle.h"
#include "core/MessageBox.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "platform/SessionEnd.h"

namespace velmor {

TApplication& Application() {
  static TApplication app;
  return app;
}

void TApplication::Init() {
  Init(QCoreApplication::applicationFilePath().toStdString());
}

void TApplication::Init(const std::string& cExecutable) {
  fileName_ = cExecutable;
  const auto slash = fileName_.rfind('/');
  directory_ = slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
  Platform().mainWindow = [this] { return reinterpret_cast<WindowHandle>(mainForm_); };
  Platform().isBusy = [this] { return busy_; };
  Platform().setBusy = [this](bool lBusy) { SetBusy(lBusy); };
  // The exit step: the windows go before the toolkit does.
  AddExitProc([this] {
    std::vector<QPointer<QWidget>> alive(forms_.begin(), forms_.end());
    forms_.clear();
    mainForm_ = nullptr;
    for (auto it = alive.rbegin(); it != alive.rend(); ++it)
      delete it->data();
    SetBusy(false);
  });
}

const std::string& TApplication::cTitle() const {
  return AppTitle();
}
void TApplication::SetTitle(std::string cTitle) {
  SetAppTitle(std::move(cTitle));
}

void TApplication::SetBusy(bool lBusy) {
  if (lBusy == busy_) return;
  busy_ = lBusy;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (lBusy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TApplication::AddForm(QWidget* oForm) {
  if (oForm == nullptr || std::find(forms_.begin(), forms_.end(), oForm) != forms_.end()) return;
  forms_.push_back(oForm);
  if (mainForm_ == nullptr) mainForm_ = oForm;
}

void TApplication::DelForm(QWidget* oForm) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), oForm), forms_.end());
  if (mainForm_ == oForm) mainForm_ = nullptr;
}

void TApplication::Run() {
  if (mainForm_ == nullptr && !forms_.empty()) mainForm_ = forms_.front();
  // The loop runs while the main window exists and some window is visible; a quit ends
  // the program from inside it. Leaving the loop ends the program through the exit step.
  if (mainForm_ != nullptr && !lTerminate) {
    QObject::connect(mainForm_, &QObject::destroyed, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(0); });
    QApplication::setQuitOnLastWindowClosed(true);
    ArmSessionEnd();
    QApplication::exec();
  }
  lTerminate = true;
  QUIT();
}

int TApplication::MessageBox(const Value& cText, const Value& cCaption, const Value& nFlags) {
  const Value owner = mainForm_ != nullptr
                          ? Value(static_cast<long long>(reinterpret_cast<WindowHandle>(mainForm_)))
                          : Value(0);
  return MESSAGEBOX(owner, cText, cCaption, nFlags);
}

}  // namespace velmor
