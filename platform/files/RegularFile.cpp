#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/Messages.h"

namespace velmor {

namespace {

// The texts of the reasons, in the message table.
constexpr int kIsSymlink = 33170;
constexpr int kIsFifo = 33171;
constexpr int kIsDevice = 33172;
constexpr int kIsSocket = 33173;
constexpr int kIsFolder = 33174;
constexpr int kIsOther = 33175;

FileRefusal Error(int nErrno) {
  return {FileRefusal::kError, nErrno};
}

// What stands at a name whose status is st; kNone for a regular file.
FileRefusal::Kind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileRefusal::kNone;
  if (S_ISLNK(st.st_mode)) return FileRefusal::kSymlink;
  if (S_ISFIFO(st.st_mode)) return FileRefusal::kFifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileRefusal::kDevice;
  if (S_ISSOCK(st.st_mode)) return FileRefusal::kSocket;
  if (S_ISDIR(st.st_mode)) return FileRefusal::kFolder;
  return FileRefusal::kOther;
}

void Set(FileRefusal* why, FileRefusal value) {
  if (why != nullptr) *why = value;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string FileRefusalText(const FileRefusal& why) {
  switch (why.nKind) {
    case FileRefusal::kNone:
      return {};
    case FileRefusal::kError:
      return std::strerror(why.nErrno);
    case FileRefusal::kSymlink:
      return MsgText(kIsSymlink);
    case FileRefusal::kFifo:
      return MsgText(kIsFifo);
    case FileRefusal::kDevice:
      return MsgText(kIsDevice);
    case FileRefusal::kSocket:
      return MsgText(kIsSocket);
    case FileRefusal::kFolder:
      return MsgText(kIsFolder);
    case FileRefusal::kOther:
      break;
  }
  return MsgText(kIsOther);
}

int OpenRegularFile(const std::string& cPath, FileRefusal* why) {
  struct stat st {};
  if (::stat(cPath.c_str(), &st) != 0) {
    Set(why, Error(errno));
    return -1;
  }
  // Some devices act on being opened (a tape rewinds, a modem line is raised): anything
  // but a regular file is refused before it is opened at all.
  if (const FileRefusal::Kind kind = KindOf(st); kind != FileRefusal::kNone) {
    Set(why, {kind, 0});
    return -1;
  }
  const int fd = ::open(cPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Set(why, Error(errno));
    return -1;
  }
  // Looked at again: something else may have been put at the name since.
  FileRefusal refusal;
  if (::fstat(fd, &st) != 0) {
    refusal = Error(errno);
  } else {
    refusal.nKind = KindOf(st);
  }
  if (refusal.nKind != FileRefusal::kNone) {
    ::close(fd);
    Set(why, refusal);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

ReadOutcome ReadRegularFile(const std::string& cPath, std::int64_t nMaxBytes, std::string* bytes,
                            std::int64_t* nSize, FileRefusal* why) {
  const int fd = OpenRegularFile(cPath, why);
  if (fd < 0) return ReadOutcome::kRefused;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Set(why, Error(errno));
    ::close(fd);
    return ReadOutcome::kRefused;
  }
  if (st.st_size > nMaxBytes) {
    ::close(fd);
    *nSize = st.st_size;
    return ReadOutcome::kTooLarge;
  }
  bytes->assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (true) {
    if (done == bytes->size()) bytes->resize(bytes->size() + 65536);  // a file still growing
    const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Set(why, Error(errno));
      ::close(fd);
      bytes->clear();
      return ReadOutcome::kRefused;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (static_cast<std::int64_t>(done) > nMaxBytes) {
      ::close(fd);
      bytes->clear();
      *nSize = static_cast<std::int64_t>(done);
      return ReadOutcome::kTooLarge;
    }
  }
  ::close(fd);
  bytes->resize(done);
  *nSize = static_cast<std::int64_t>(done);
  return ReadOutcome::kRead;
}

ReplacementFile::ReplacementFile(std::string cPath, bool lOwnerOnly)
    : path_(std::move(cPath)), ownerOnly_(lOwnerOnly) {}

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open(FileRefusal* why) {
  Discard();
  if (path_.empty() || path_.back() == '/') {
    Set(why, Error(path_.empty() ? ENOENT : EISDIR));
    return false;
  }
  struct stat old {};
  const bool exists = ::lstat(path_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    Set(why, Error(errno));
    return false;
  }
  if (exists) {
    if (const FileRefusal::Kind kind = KindOf(old); kind != FileRefusal::kNone) {
      Set(why, {kind, 0});
      return false;
    }
    // The rename would replace even a file we may not write.
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      Set(why, Error(errno));
      return false;
    }
  }
  // Beside the file, so that the rename stays within one file system.
  const std::string folder = FolderOf(path_);
  const std::string base = path_.substr(path_.rfind('/') + 1);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      Set(why, Error(errno == 0 ? EIO : errno));
      return false;
    }
    std::string temp = folder + "/." + base + ".";
    for (unsigned char r : random)
      temp += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[r % 62];
    // 0666 lets the umask decide, as for any new file the user makes.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          ownerOnly_ ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      Set(why, Error(errno));
      return false;
    }
    fd_ = fd;
    temp_ = std::move(temp);
  }
  if (fd_ < 0) {
    Set(why, Error(EEXIST));
    return false;
  }
  if (exists) {
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not allowed to give the file away: it then belongs to us, with the permissions it
      // had. That is no reason to fail the write.
    }
  }
  // A new owner-only file is exactly that, whatever the umask says.
  if ((exists || ownerOnly_) && ::fchmod(fd_, exists ? old.st_mode & 07777 : 0600) != 0) {
    Set(why, Error(errno));
    Discard();
    return false;
  }
  return true;
}

bool ReplacementFile::Write(std::string_view data, FileRefusal* why) {
  if (fd_ < 0) {
    Set(why, Error(EBADF));
    return false;
  }
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Set(why, Error(n < 0 ? errno : EIO));
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReplacementFile::Commit(FileRefusal* why) {
  if (fd_ < 0) {
    Set(why, Error(EBADF));
    return false;
  }
  if (::fsync(fd_) != 0) {
    Set(why, Error(errno));
    Discard();
    return false;
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    Set(why, Error(errno));
    Discard();
    return false;
  }
  // Whatever was put at the name while the content was written is looked at again: a
  // symlink or a FIFO placed there meanwhile is refused as it would have been at Open.
  struct stat now {};
  if (::lstat(path_.c_str(), &now) == 0) {
    if (const FileRefusal::Kind kind = KindOf(now); kind != FileRefusal::kNone) {
      Set(why, {kind, 0});
      Discard();
      return false;
    }
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    Set(why, Error(errno));
    Discard();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder; a failure here no longer
  // endangers the content, which is complete under either name.
  const int folderFd = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace velmor
