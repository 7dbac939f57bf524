#include "core/TextCompare.h"

#include "core/Settings.h"

namespace velmor {

int CompareText(std::string_view cLeft, std::string_view cRight, bool lExact) {
  const bool setExact = Settings().lExact;
  std::size_t lenL = cLeft.size();
  std::size_t lenR = cRight.size();
  if (setExact && !lExact) {
    while (lenL > lenR && cLeft[lenL - 1] == ' ')
      --lenL;
    while (lenR > lenL && cRight[lenR - 1] == ' ')
      --lenR;
  }
  const std::size_t minLen = lenL < lenR ? lenL : lenR;
  for (std::size_t i = 0; i < minLen; ++i) {
    const auto a = static_cast<unsigned char>(cLeft[i]);
    const auto b = static_cast<unsigned char>(cRight[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (lenL == lenR) return 0;
  if (setExact || lExact || lenR > minLen) return lenL < lenR ? -1 : 1;
  return 0;
}

}  // namespace velmor
