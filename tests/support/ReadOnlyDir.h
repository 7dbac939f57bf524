#pragma once
// A folder this process cannot write, whoever it runs as. An ordinary user is stopped by
// the permission bits; root (also the root of the test suite's namespace) ignores them, so
// for root the folder becomes a read-only bind mount of itself inside a mount namespace of
// this process's own, which nobody else sees and which stops root too.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace velmor::testing {

class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(std::string cDir) : dir_(std::move(cDir)) {
    ::chmod(dir_.c_str(), 0555);
    if (!Writable()) {
      ok_ = true;
      return;
    }
    ::chmod(dir_.c_str(), 0755);
    if (::unshare(CLONE_NEWNS) != 0) return;
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    if (::mount(nullptr, dir_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return;
    ok_ = !Writable();
  }
  ~ReadOnlyDir() { Release(); }
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

  // False when nothing could stop this process from writing there.
  bool ok() const { return ok_; }
  // Writable again.
  void Release() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    mounted_ = false;
    ::chmod(dir_.c_str(), 0755);
  }

 private:
  bool Writable() const {
    const std::string probe = dir_ + "/.probe";
    const bool created = std::ofstream(probe).good();
    if (created) std::remove(probe.c_str());
    return created;
  }

  std::string dir_;
  bool ok_{false};
  bool mounted_{false};
};

}  // namespace velmor::testing
