#include "core/AppTitle.h"

namespace velmor {

namespace {
std::string& Title() {
  static std::string title;
  return title;
}
}  // namespace

const std::string& AppTitle() {
  return Title();
}
void SetAppTitle(std::string cTitle) {
  Title() = std::move(cTitle);
}

}  // namespace velmor
