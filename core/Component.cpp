#include "core/Component.h"

namespace velmor {

TComponent::~TComponent() {
  // Last made, first released, as their creation may have depended on each other.
  while (!components_.empty())
    components_.pop_back();
}

bool TComponent::Release(TComponent* child) {
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<TComponent> doomed = std::move(*it);
      components_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace velmor
