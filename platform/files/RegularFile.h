#pragma once
// Files the user names (or the program keeps for itself) are read and written only when
// they are regular files. Opening a FIFO waits for a writer that never comes, a device
// may be anything, and writing "through" a symlink lets whoever placed the link choose
// which file is overwritten. Each of them is refused with a reason instead.

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

// Why a file was not read or written: the error of the call that failed, or what stands at
// the name instead of a regular file.
struct FileRefusal {
  enum Kind { kNone, kError, kSymlink, kFifo, kDevice, kSocket, kFolder, kOther };
  Kind nKind{kNone};
  int nErrno{0};  // kError

  bool IsMissing() const { return nKind == kError && nErrno == ENOENT; }
};

// The reason in the user's language (Windows-1252).
std::string FileRefusalText(const FileRefusal& why);

// Opens cPath for reading when it is a regular file; a symlink to one is read like the
// file (reading cannot harm its target). Never waits: anything else is refused from its
// status before it is opened, and the open itself cannot block should a FIFO be put in
// its place meanwhile. The descriptor (close-on-exec), or -1 with *why.
int OpenRegularFile(const std::string& cPath, FileRefusal* why);

enum class ReadOutcome { kRead, kTooLarge, kRefused };

// Reads the regular file whole. kTooLarge, with the bytes seen in *nSize, as soon as it is
// found to hold more than nMaxBytes (its size is looked at before anything is read).
ReadOutcome ReadRegularFile(const std::string& cPath, std::int64_t nMaxBytes, std::string* bytes,
                            std::int64_t* nSize, FileRefusal* why);

// A new content for cPath that replaces the file whole at Commit, or leaves it exactly as
// it was. Only a missing name or a regular file is replaced, never through a symlink: the
// content is written beside it under another name and renamed onto the name itself, so a
// link put there meanwhile is what is replaced, not its target. A file this process may not
// write is left alone, as writing it in place would have to. A file that is replaced keeps
// its permissions (and, where allowed, its owner); a new one gets the usual ones (umask),
// or read and write for the owner alone with lOwnerOnly (a file that holds a password),
// which its content never goes without, not even for a moment.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string cPath, bool lOwnerOnly = false);
  ~ReplacementFile();  // discards what was not committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  [[nodiscard]] bool Open(FileRefusal* why);
  [[nodiscard]] bool Write(std::string_view data, FileRefusal* why);
  // Synced to the disk and renamed into place.
  [[nodiscard]] bool Commit(FileRefusal* why);
  void Discard();

 private:
  std::string path_;
  bool ownerOnly_;
  std::string temp_;
  int fd_{-1};
};

}  // namespace velmor
