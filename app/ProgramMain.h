#pragma once
// The whole program behind main(): the application object, the desktop services, the
// printer, the error handler, the first-run set-up and the main window, then MAIN.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

namespace velmor {

// Runs the program. beforeMain, when given, runs once everything is installed and before
// MAIN starts: a harness that drives the real start-up replaces a service there (the
// message box that answers the start-up notice, say) or wraps a start-up step.
// The contact file the window is to import at once: the one argument after the program's
// name that is not an option ("" when there is none). Without an answer when more than one
// is given; cError then says so (Windows-1252).
std::optional<QString> FileToOpen(const QStringList& aArguments, std::string* cError);

int ProgramMain(int argc, char** argv, const std::function<void()>& beforeMain = {});

class TMariaDBDataSource;
class frmVelmor;

// The main window over oDS as start-up makes it (the step Startup().createMainWindow):
// the contact table checked (a table that does not fit ends the program) and the details'
// table made sure of, both before the window reads its contacts; then the window built,
// its remembered state restored and shown, and cFile imported once it is up ("" for
// none). The window belongs to the application.
frmVelmor* OpenMainWindow(TMariaDBDataSource& oDS, const QString& cFile);

}  // namespace velmor
