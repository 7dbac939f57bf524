#pragma once
// A dataset's table from field name to position: a column maps to its index in aFields
// (1, 2, ...), a user variable or calculated field to the negative of its index in
// aUserFields.
//
// Names compare as the program's users write them: letters a–z match their upper-case
// forms, every other byte must match exactly (so accented letters keep their case), and a
// name ends at its first blank or control character. Lookups hash the name in place: no
// scan of the fields and no allocation.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmor {

// The name by which expressions refer to a field: cName without the characters that
// would split it into several words or read as operators (blank and :,.$!%&?*-;{}).
std::string DbfName(std::string_view cName);

class FieldNameTable {
 public:
  // A name already present now maps to nPos. A name that is empty once cut is not added.
  void Add(std::string_view cName, int nPos);
  // 0 when the name is unknown.
  int Find(std::string_view cName) const;
  void Clear() { map_.clear(); }
  std::size_t Size() const { return map_.size(); }

  // The part of cName that takes part in comparisons (up to the first blank or control
  // character).
  static std::string_view Significant(std::string_view cName);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view cName) const;
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, int, Hash, Equal> map_;
};

}  // namespace velmor
