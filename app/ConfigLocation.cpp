#include "app/ConfigLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/Cp1252.h"
#include "platform/files/UserFolders.h"

namespace velmor {

namespace {

bool FileExists(const std::string& cPath) {
  struct stat st {};
  return ::stat(cPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file this process may read (by its effective ids, as open() judges).
bool FileReadable(const std::string& cPath) {
  return FileExists(cPath) && ::faccessat(AT_FDCWD, cPath.c_str(), R_OK, AT_EACCESS) == 0;
}

bool IsFolder(const std::string& cPath) {
  struct stat st {};
  return ::stat(cPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool FolderWritable(const std::string& cFolder) {
  // NOTE: access() with the effective ids also answers "no" for a folder on a read-only
  // mount, which stops even root; a folder that denies only by its mode bits stays
  // writable for root, as it really is.
  return IsFolder(cFolder) && ::faccessat(AT_FDCWD, cFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool ProgramFolderIsUsers(const std::string& cFolder) {
  struct stat st {};
  if (cFolder.empty() || ::stat(cFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  // Judged by the real place: /bin is a link to /usr/bin on this system.
  char real[PATH_MAX];
  if (::realpath(cFolder.c_str(), real) == nullptr) return false;
  const std::string_view path(real);
  for (const std::string_view system : {"/usr", "/bin", "/sbin", "/opt", "/snap", "/app"}) {
    if (path.substr(0, system.size()) == system &&
        (path.size() == system.size() || path[system.size()] == '/'))
      return false;
  }
  return true;
}

ConfigFileState ExamineConfiguration(const std::string& cPath, int* nError) {
  struct stat st {};
  if (::stat(cPath.c_str(), &st) != 0) {
    if (errno == ENOENT) return ConfigFileState::kMissing;
    *nError = errno;
    return ConfigFileState::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    *nError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return ConfigFileState::kUnreadable;
  }
  const int fd = ::open(cPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *nError = errno;
    return ConfigFileState::kUnreadable;
  }
  ::close(fd);
  return ConfigFileState::kReadable;
}

ConfigLocation LocateConfiguration(const ConfigPlaces& places,
                                   const std::function<bool(const std::string&)>& writable,
                                   const std::function<bool(const std::string&)>& usersOwn) {
  ConfigLocation location;
  location.cPath = places.cProgramDir + places.cFileName;
  if (usersOwn(places.cProgramDir)) {
    if (FileExists(location.cPath) || writable(places.cProgramDir)) return location;
  } else if (FileReadable(location.cPath)) {
    // Only read: a first run, the one time the file is written, never starts from here.
    return location;
  }

  const std::string folder =
      UserAppFolder(places.cConfigHome, places.cHome, ".config", places.cAppFolder);
  if (folder.empty()) {
    location.lWritable = false;
    return location;
  }
  const std::string userPath = folder + "/" + places.cFileName;
  if (FileExists(userPath) || (MakePrivateFolders(folder) == 0 && writable(folder))) {
    location.cPath = userPath;
    return location;
  }
  location.lWritable = false;
  location.cUnwritable = folder;
  return location;
}

std::string ConfigurationUnwritableText(const ConfigPlaces& places,
                                        const ConfigLocation& location) {
  std::string text = Utf8ToCp1252("Não foi possível gravar o arquivo de configuração ") +
                     places.cFileName + Utf8ToCp1252(" na pasta do programa\r\n") +
                     Utf8ToCp1252(places.cProgramDir);
  if (!location.cUnwritable.empty()) {
    text += Utf8ToCp1252("\r\nnem na pasta de configuração do usuário\r\n") +
            Utf8ToCp1252(location.cUnwritable);
  }
  text += Utf8ToCp1252(
      "\r\n\r\nAs configurações do banco de dados não serão guardadas e a próxima "
      "execução fará a configuração inicial de novo.");
  return text;
}

std::string ConfigurationUnreadableText(const std::string& cPath, int nError) {
  return Utf8ToCp1252("Não foi possível ler o arquivo de configuração\r\n") + Utf8ToCp1252(cPath) +
         "\r\n(" + Utf8ToCp1252(std::strerror(nError)) + ")";
}

}  // namespace velmor
