#include "platform/files/UserFolders.h"

#include <sys/stat.h>

#include <cerrno>

namespace velmor {

std::string UserAppFolder(const std::string& cXdgValue, const std::string& cHome,
                          std::string_view cUnderHome, std::string_view cApp) {
  std::string base;
  if (!cXdgValue.empty() && cXdgValue.front() == '/') {
    base = cXdgValue;
  } else if (!cHome.empty() && cHome.front() == '/') {
    base = cHome + (cHome.back() == '/' ? "" : "/");
    base += cUnderHome;
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  if (base == "/") base.clear();
  base += '/';
  base += cApp;
  return base;
}

int MakePrivateFolders(const std::string& cFolder) {
  if (cFolder.empty()) return ENOENT;
  for (std::size_t p = cFolder.find('/', 1);; p = cFolder.find('/', p + 1)) {
    const std::string part = cFolder.substr(0, p);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (p == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(cFolder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace velmor
