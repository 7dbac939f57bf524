#pragma once
// The user's own folders of the program: where the desktop's rule puts them, and making
// them so that nobody else may look inside.

#include <string>
#include <string_view>

namespace velmor {

// The program's folder cApp inside one of the user's base folders, without a trailing "/":
// the base is cXdgValue (the environment variable of that kind, "" when unset) when it is
// an absolute path, else cHome followed by cUnderHome (".config", ".local/state"); "" when
// neither is absolute. A relative value is ignored, as the desktop's own programs ignore it.
std::string UserAppFolder(const std::string& cXdgValue, const std::string& cHome,
                          std::string_view cUnderHome, std::string_view cApp);

// Makes cFolder and every missing parent owner-only (0700): the user's folders of the
// program hold a password or what the user did, and a base folder made here is private by
// rule. Folders that exist keep their permissions. 0 when cFolder is a folder afterwards,
// else the error that stopped it.
int MakePrivateFolders(const std::string& cFolder);

}  // namespace velmor
