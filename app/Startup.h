#pragma once
// The program's entry and its start-up.

#include <functional>
#include <memory>
#include <string>

#include "app/ConfigLocation.h"

namespace velmor {

class TIni;

// The steps of start-up that the later parts of the program provide. A step that is not
// provided ends the program at that point.
struct StartupSteps {
  // First-run set-up of the database with the configuration file's path; true when the
  // program may go on to the main window.
  std::function<bool(const std::string& cIni)> bootstrap;
  // Builds and shows the main window (it connects to the server, or quits).
  std::function<void()> createMainWindow;
};
StartupSteps& Startup();

// Date format dd/mm/yyyy, epoch = this year - 50, fixed decimals 5, exact off.
void ApplyRunWideSettings();
// The nine lines shown at every start, joined by CR LF (Windows-1252).
std::string StartupNotice();
// What the choice of the configuration file (app/ConfigLocation.h) looks at: the
// program's folder and title, $XDG_CONFIG_HOME and $HOME.
ConfigPlaces ConfigurationPlaces();

// Settings, shared values, the notice, the configuration or the first-run set-up, then
// the main window.
void INISYSTEM();
// The entry: title, INISYSTEM, the event loop. Never returns normally: the program
// ends through quit.
void MAIN();

}  // namespace velmor
