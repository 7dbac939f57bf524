#pragma once
// Where the configuration file of a run lives. A program started from its build folder or
// from a copy in the user's own folder keeps the file beside itself; an installed one
// keeps it in the user's configuration folder, for every user, root included. A file
// beside an installed program is read when this user may read it: an administrator may
// put one there for everybody. One this user cannot read (root's own, holding root's
// password) is passed over, so it stops no other user; and nothing is ever written
// beside a program whose folder is not the user's.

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

// True when the program's folder cFolder belongs to the user running it: it is owned by
// the process's effective user and is not one of the system's program folders (below
// /usr, /bin, /sbin, /opt, /snap, /app), which serve every user even though root owns
// them. A folder that does not exist belongs to nobody.
bool ProgramFolderIsUsers(const std::string& cFolder);

// In this order: a file beside the program, when the program's folder belongs to the user
// (read or not: an unreadable one of the user's is reported, never set up again) or when
// this process may read it; the program's folder when it belongs to the user and is
// writable. Then: a file in the user's configuration folder ($XDG_CONFIG_HOME/<app>, else
// $HOME/.config/<app>); that folder, made owner-only with any missing parent when needed,
// when it is writable. Otherwise cPath is beside the program, lWritable is false and
// cUnwritable names the user's folder.
ConfigLocation LocateConfiguration(
    const ConfigPlaces& places,
    const std::function<bool(const std::string&)>& writable = FolderWritable,
    const std::function<bool(const std::string&)>& usersOwn = ProgramFolderIsUsers);

// What a start finds at the chosen path: no file (a first run), a file it can read, or
// one it cannot (no read permission, a folder on the way it may not enter, not a regular
// file), which must never be taken for an empty file.
enum class ConfigFileState { kMissing, kReadable, kUnreadable };
// The state of cPath; for kUnreadable *nError gets the reason (an errno value).
ConfigFileState ExamineConfiguration(const std::string& cPath, int* nError);

// The message shown when neither place can hold the file (Windows-1252).
std::string ConfigurationUnwritableText(const ConfigPlaces& places, const ConfigLocation& location);
// The message shown when the file exists but cannot be read (Windows-1252); nError as
// ExamineConfiguration gives it.
std::string ConfigurationUnreadableText(const std::string& cPath, int nError);

}  // namespace velmor
