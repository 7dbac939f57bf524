#pragma once
// Where the configuration file of a run lives. A program started from its build folder or
// from a copy in the user's own folder keeps the file beside itself; an installed one,
// whose folder the user cannot write, keeps it in the user's configuration folder.

#include <functional>
#include <string>

namespace velmor {

// What the decision looks at.
struct ConfigPlaces {
  std::string cProgramDir;  // the executable's folder, ending with "/"
  std::string cFileName;    // the file's name, e.g. "velmor.INI"
  std::string cAppFolder;   // the program's folder inside the user's configuration folder
  std::string cConfigHome;  // $XDG_CONFIG_HOME; "" when unset (only an absolute path counts)
  std::string cHome;        // $HOME; "" when unset
};

struct ConfigLocation {
  // The file to read or to write. Never empty: when no place can hold the file it is the
  // one beside the program, so the first run still goes on as it always did.
  std::string cPath;
  // False when no file exists and neither place can be written.
  bool lWritable{true};
  // Then the user's configuration folder that could not be made or written ("" when
  // there is no home to hold it).
  std::string cUnwritable;
};

// True when a file can be made in the folder cFolder by this process (it exists, is a
// folder, and is writable and searchable, on a file system mounted read-write).
bool FolderWritable(const std::string& cFolder);

// In this order: a file beside the program; the program's folder when it is writable; a
// file in the user's configuration folder ($XDG_CONFIG_HOME/<app>, else
// $HOME/.config/<app>); that folder, made owner-only with any missing parent when needed,
// when it is writable. Otherwise cPath is beside the program, lWritable is false and
// cUnwritable names the user's folder.
ConfigLocation LocateConfiguration(
    const ConfigPlaces& places,
    const std::function<bool(const std::string&)>& writable = FolderWritable);

// The message shown when neither place can hold the file (Windows-1252).
std::string ConfigurationUnwritableText(const ConfigPlaces& places, const ConfigLocation& location);

}  // namespace velmor
