#include "errors/dialog/GuiApplication.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "core/Cp1252.h"
#include "core/Quit.h"
#include "errors/dialog/ErrorForm.h"

namespace velmor {

namespace {

std::string TypeName(const std::exception& oException) {
  const char* mangled = typeid(oException).name();
  int status = 0;
  char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && out != nullptr ? std::string(out) : std::string(mangled);
  std::free(out);
  return name;
}

}  // namespace

TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallErrorDialog();
}

bool TGuiApplication::notify(QObject* oReceiver, QEvent* oEvent) {
  try {
    return QApplication::notify(oReceiver, oEvent);
  } catch (const ErrorBreak& brk) {
    EndWithBreak(brk);
  } catch (const std::exception& x) {
    // NOTE: "&Ignorar" abandons the event handler that failed and lets the program go
    // on; "&Terminar" ends it like any other error.
    (void)ReportEscapedException(x, /*lCanContinue=*/true);
    return false;
  }
}

int RunProtectedMain(const std::function<void()>& fnMain) {
  try {
    fnMain();
  } catch (const ErrorBreak& brk) {
    EndWithBreak(brk);
  } catch (const std::exception& x) {
    // Nothing is left to go on with once the entry itself has been left.
    (void)ReportEscapedException(x, /*lCanContinue=*/false);
  }
  return ErrorLevel();
}

void EndWithBreak(const ErrorBreak& oBreak) {
  if (!oBreak.lReported() && !IsQuitting()) {
    // The failing operation is gone, so neither retrying nor a default result is left.
    TError error = oBreak.Error();
    error.CanRetry = false;
    error.CanDefault = false;
    try {
      (void)StandardErrorHandler(error);
    } catch (const ErrorBreak&) {
      // "&Terminar", the only choice.
    }
  }
  QUIT();
}

bool ReportEscapedException(const std::exception& oException, bool lCanContinue) {
  TError error;
  error.SubSystem = Value(TypeName(oException));
  error.Severity = severity::kError;
  error.Description = Value(Utf8ToCp1252(oException.what()));
  error.CanDefault = lCanContinue;
  try {
    // One level up: the place that caught the exception, not this function.
    (void)RaiseError(error, 1);
  } catch (const ErrorBreak& brk) {
    EndWithBreak(brk);
  }
  return true;
}

}  // namespace velmor
