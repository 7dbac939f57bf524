#pragma once

namespace velmor {

// A flag that is true for the life of the object, whatever way the scope is left (a break
// through the error handler included). The flag is not owned and must outlive the scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace velmor
