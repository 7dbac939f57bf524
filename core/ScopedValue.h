#pragma once
// A value set for the life of a scope and given back its previous value however the scope is
// left (a break through the error handler included), so that such scopes nest: an inner
// one never clears what an outer one set.

#include <utility>

namespace velmor {

// The target is not owned and must outlive the scope.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& target, T value)
      : target_(target), saved_(std::exchange(target, std::move(value))) {}
  ~ScopedValue() { target_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& target_;
  T saved_;
};

}  // namespace velmor
