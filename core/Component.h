#pragma once
// The object model's base: a component may own other components and releases them when
// it is released itself. References that are not ownership are plain pointers.

#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"

namespace velmor {

class TComponent : public TObject {
 public:
  TComponent() = default;
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TCOMPONENT"; }

  // The owner, nullptr for a component nobody owns.
  TComponent* oParent() const { return parent_; }

  // Takes ownership of child; answers it for convenience.
  template <class T>
  T* Adopt(std::unique_ptr<T> child) {
    T* raw = child.get();
    raw->parent_ = this;
    components_.push_back(std::move(child));
    return raw;
  }
  // Releases an owned component (its End); false when child is not one of ours.
  bool Release(TComponent* child);
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

 private:
  TComponent* parent_{nullptr};
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace velmor
