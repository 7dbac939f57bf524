#pragma once
// The top of the program, where a break that no protected block takes ends the run.
//
// The program constructs TGuiApplication instead of QApplication and runs its entry
// through RunProtectedMain:
//
//   int main(int argc, char** argv) {
//     velmor::TGuiApplication app(argc, argv);
//     velmor::ErrorSys();
//     return velmor::RunProtectedMain([] { velmor::MAIN(); });
//   }

#include <QApplication>
#include <exception>
#include <functional>

#include "errors/ErrorSys.h"

namespace velmor {

// NOTE: a break never travels through Qt's event dispatch (Qt is not exception-safe):
// every event handler is a top of its own, and a break that leaves one ends the program
// here, as it would at the top of MAIN.
class TGuiApplication : public QApplication {
 public:
  TGuiApplication(int& argc, char** argv);

  bool notify(QObject* oReceiver, QEvent* oEvent) override;
};

// Runs fnMain; a break leaving it ends the program. Answers the exit code when fnMain
// returns.
int RunProtectedMain(const std::function<void()>& fnMain);

// A break reached the top: the program quits (exit code 1 once the error was reported).
// A break the user has not seen (recorded by a protected block whose recovery cannot be
// reached from here) is first reported with "&Terminar" as the only choice.
[[noreturn]] void EndWithBreak(const ErrorBreak& oBreak);

// An exception other than a break escaped to the top: it is handed to the current handler
// as a run-time error (subsystem: the exception's type, description: its text). With
// lCanContinue the user may choose "&Ignorar" and the answer is true; "&Terminar" quits.
bool ReportEscapedException(const std::exception& oException, bool lCanContinue);

}  // namespace velmor
