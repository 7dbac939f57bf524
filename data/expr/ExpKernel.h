#pragma once
// The shortest path of a condition: one comparison of a column's text with a constant,
// answered from the row's bytes in place. A compiled condition (data/expr/ExpCondition.h)
// keeps its kernel inline, so that a pass over many rows reaches it without a call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "core/Settings.h"
#include "core/Value.h"

namespace velmor::expr_detail {

// No and Yes are false and true as numbers, and a condition's NoMatch and Match: a kernel
// answers without a branch.
enum class QuickAnswer : std::uint8_t { No = 0, Yes = 1, Undecided = 2 };

// What a single quick test asks of a row's text, once the operator, the side of the
// constant and the count of LEFT are taken into account: whether the text begins with the
// constant, is the constant, or whether every text (or none) satisfies the test.
enum class TextShape : std::uint8_t { None, Prefix, Equal, Always, Never };

// A condition that is one text comparison of a column with a constant (guarded or not),
// reduced to its shape: one test of the row's bytes in place, with no choice left to make
// per row. Undecided, as the quick tests are, when the cell is not a text (and not a NIL a
// guard decides).
struct TextKernel {
  TextShape shape{TextShape::None};
  bool negate{false};   // the comparison is a != (<>, #)
  bool guarded{false};  // a column without a value makes the test false
  bool inexact{false};  // the shape holds only while the exact setting is off
  char first{'\0'};     // the constant's first byte; NUL for an empty constant
  std::size_t column{0};
  std::string_view constant;

  // True when the kernel answers under the settings given.
  bool Holds(const RunSettings& settings) const {
    return shape != TextShape::None && !(inexact && settings.lExact);
  }

  [[gnu::always_inline]] QuickAnswer Decide(std::span<const Value> row) const {
    if (column >= row.size()) return guarded ? QuickAnswer::No : QuickAnswer::Undecided;
    const Value& v = row[column];
    if (!v.IsText()) [[unlikely]] {
      return guarded && v.IsNil() ? QuickAnswer::No : QuickAnswer::Undecided;
    }
    const std::string_view text = v.AsText();
    const std::size_t n = constant.size();
    // NOTE: the length and the first byte are tested together, without a branch between
    // them that a random mix of rows would mispredict; a text's first byte can be read even
    // when it is empty (its bytes are followed by a NUL). Only constants of more bytes
    // compare the rest, and only when these two agree.
    bool result = false;
    switch (shape) {
      case TextShape::Prefix:
        result = (text.size() >= n) & (text.data()[0] == first);
        break;
      case TextShape::Equal:
        result = (text.size() == n) & (text.data()[0] == first);
        break;
      case TextShape::Always:
        result = true;
        break;
      default:
        break;
    }
    if (n > 1 && result) {
      result = std::memcmp(text.data() + 1, constant.data() + 1, n - 1) == 0;
    }
    return static_cast<QuickAnswer>(result != negate);
  }
};

}  // namespace velmor::expr_detail
