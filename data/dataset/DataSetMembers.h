#pragma once

#include <string_view>

namespace velmor {

// The names a dataset answers as its own members; a field of such a name is still reached
// by Get/Put, but old code that addressed it as a member would have hit the member.
// Any letter case.
bool IsDataSetMemberName(std::string_view cName);

}  // namespace velmor
