#pragma once
// The program launcher of the desktop. Programs and Control Panel files of the original
// platform ("calc.exe", "timedate.cpl") are looked up in a map of Linux candidates; any
// other name is a program on PATH, an existing file or a URL. Programs are started
// detached and directly, never through a shell: parameter texts can carry no commands.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Platform.h"

namespace velmor {

// Answers of the launcher, as the shell gives them: greater than 32 is success.
namespace shellresult {
inline constexpr std::intptr_t kStarted = 42;
inline constexpr std::intptr_t kFileNotFound = 2;
inline constexpr std::intptr_t kNoAssociation = 31;
}  // namespace shellresult

struct LaunchCandidate {
  std::string cProgram;                 // looked up on PATH; UTF-8
  std::vector<std::string> aArguments;  // passed as they are; UTF-8
};

// Windows name in lower case → its candidates in the order they are tried.
using LauncherMap = std::map<std::string, std::vector<LaunchCandidate>, std::less<>>;

// The map compiled into the program (resources/launcher.tsv).
const LauncherMap& DesktopLauncherMap();

// Reads a map: one candidate a line, "name<TAB>program<TAB>argument<TAB>...". Lines that
// are blank or start with "#" are skipped, and so are lines without a program. Names are
// kept in lower case; CR LF line ends are accepted; empty fields are dropped.
LauncherMap ParseLauncherMap(std::string_view cText);

// Splits a parameter text into arguments as a program of the original platform splits its
// command line: blanks (space, tab) separate; double quotes group blanks into an argument
// and are removed; "" inside quotes is one quote; backslashes are literal except before a
// quote, where each pair gives one backslash and an odd one makes the quote literal.
std::vector<std::string> SplitArguments(std::string_view cParameters);

// The Control Panel file that "rundll32.exe" parameters name, in lower case and without
// its directory: "shell32.dll, Control_RunDLL timedate.cpl" and
// "SHELL32,Control_RunDLL \"C:\\Windows\\System32\\TIMEDATE.CPL\",,1" both give
// "timedate.cpl". "" when the text is not such a call.
std::string ControlPanelFile(std::string_view cParameters);

// The shell's ShellExecute on the desktop (the shellExecute hook). The verb must be empty
// or "open" (or "explore"); any other answers kNoAssociation. A name of the map starts its
// first candidate found on PATH, with the map's arguments (the request's parameters are
// meant for the original program and are dropped). Another name is started when it is a
// program on PATH (a trailing ".exe" is dropped only when the name as given is not found),
// with the parameters split by SplitArguments; else an existing file or a URL is opened
// with the desktop's handler. Programs start in cDirectory when it is not empty.
//
// Answers kStarted on success. When nothing fitting is found, or nothing found could be
// started, it shows the shell's error box (caption the program's title, error icon, OK, through
// Platform().messageBox, owned by hOwner) naming what it looked for, and answers
// kFileNotFound.
std::intptr_t ShellExecuteOnDesktop(const ShellRequest& request);

}  // namespace velmor
