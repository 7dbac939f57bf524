#include "platform/ProfileFile.h"

namespace velmor {

std::string GetPrivateProfileString(std::string_view, std::string_view, std::string_view cDefault,
                                    std::size_t, const std::string&) {
  return std::string(cDefault);  // to be written
}

bool WritePrivateProfileString(std::string_view, std::string_view, std::string_view,
                               const std::string&) {
  return false;  // to be written
}

}  // namespace velmor
