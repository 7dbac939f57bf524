#include <gtest/gtest.h>

#include <string>

#include "core/Value.h"

namespace velmor {
namespace {

TEST(Value, ArraysAreSharedBetweenHolders) {
  Value row = Value::NewArray(2);
  Value alias = row;
  alias[1] = "Ana";
  row.Append(Value(7));
  EXPECT_EQ(row[1].AsText(), "Ana");
  EXPECT_EQ(alias.Len(), 3u);
  EXPECT_TRUE(alias.SameArray(row));
  // An array holding itself must not be freed while a holder remains.
  Value outer = Value::ArrayOf({row});
  row = Value();
  EXPECT_EQ(outer[1][1].AsText(), "Ana");
}

TEST(Value, ArraysKeepTheirElementsWhenTheyOutgrowTheirSlots) {
  // Arrays made with too few slots for a vector of their own, and with enough, each grown
  // past its slots while another holder watches; and an array made from a vector.
  for (const std::size_t slots : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(slots);
    Value a = Value::NewArray(slots);
    const Value alias = a;
    for (std::size_t k = 1; k <= slots; ++k)
      a[k] = Value("slot " + std::to_string(k));
    a.Append(Value("grown"));
    a.Resize(slots + 4);
    a.Items().push_back(Value(static_cast<long long>(slots)));
    ASSERT_EQ(alias.Len(), slots + 5);
    for (std::size_t k = 1; k <= slots; ++k)
      EXPECT_EQ(alias[k].AsText(), "slot " + std::to_string(k));
    EXPECT_EQ(alias[slots + 1].AsText(), "grown");
    EXPECT_TRUE(alias[slots + 4].IsNil());
    EXPECT_EQ(alias.Elements().back().AsInteger(), static_cast<long long>(slots));
  }
  ValueArray items(1000, Value("row"));
  const Value made = Value::ArrayOf(std::move(items));
  Value copy = made;
  copy.Append(Value(1));
  EXPECT_EQ(made.Len(), 1001u);
  EXPECT_EQ(made[1000].AsText(), "row");
}

TEST(Value, AnArrayHeldOnceThatIsResizedKeepsItsElements) {
  // A row nobody else holds may move to a larger block when it grows: its elements, and
  // arrays it holds, come along; shrinking and growing it again pads with NIL. Grown far,
  // or held twice, it stays where it is and every holder sees the same elements.
  struct Case {
    std::size_t made, grown;
    bool shared;
  };
  for (const Case c : {Case{2, 3, false}, Case{2, 3, true}, Case{1, 16, false}, Case{3, 40, false},
                       Case{0, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.made) + " to " + std::to_string(c.grown) +
                 (c.shared ? " shared" : ""));
    Value inner = Value::ArrayOf({Value("inner")});
    Value row = Value::NewArray(c.made);
    for (std::size_t k = 1; k <= c.made; ++k)
      row[k] = Value("cell " + std::to_string(k));
    if (c.made > 0) row[c.made] = inner;
    Value other;
    if (c.shared) other = row;
    inner = Value();
    row.Resize(c.grown);
    row[c.grown] = Value(static_cast<long long>(c.grown));
    ASSERT_EQ(row.Len(), c.grown);
    ASSERT_EQ(row.Elements().size(), c.grown);
    for (std::size_t k = 1; k + 1 <= c.made; ++k)
      EXPECT_EQ(row[k].AsText(), "cell " + std::to_string(k));
    if (c.made > 0) {
      EXPECT_EQ(row[c.made][1].AsText(), "inner");
    }
    for (std::size_t k = c.made + 1; k < c.grown; ++k)
      EXPECT_TRUE(row[k].IsNil());
    EXPECT_EQ(row[c.grown].AsInteger(), static_cast<long long>(c.grown));
    if (c.shared) {
      EXPECT_TRUE(other.SameArray(row));
      EXPECT_EQ(other[c.grown].AsInteger(), static_cast<long long>(c.grown));
    }
    row.Resize(1);
    row.Resize(c.grown + 1);
    EXPECT_TRUE(row[c.grown + 1].IsNil());
    EXPECT_EQ(row.Len(), c.grown + 1);
  }
}

TEST(Value, TextsAreIndependentAfterCopy) {
  Value a("Jos\xE9");
  Value b = a;
  a = "outro";
  EXPECT_EQ(b.AsText(), "Jos\xE9");
  EXPECT_EQ(b.Len(), 4u);
  // Embedded NUL bytes are kept.
  Value blob(std::string_view("a\0b", 3));
  EXPECT_EQ(blob.Len(), 3u);
}

TEST(Value, OutOfRangeElementIsNilAndWritesGoNowhere) {
  Value arr = Value::ArrayOf({1, 2});
  EXPECT_TRUE(arr[0].IsNil());
  EXPECT_TRUE(arr[3].IsNil());
  arr[5] = "lost";
  EXPECT_EQ(arr.Len(), 2u);
  EXPECT_TRUE(arr[5].IsNil());
  Value notArray(5);
  notArray.Append(1);
  EXPECT_EQ(notArray.Len(), 0u);
}

TEST(Value, TypeLettersAndReaders) {
  struct Case {
    Value v;
    char letter;
  };
  const std::vector<Case> cases = {
      {Value(), 'U'},
      {Value(true), 'L'},
      {Value(3306), 'N'},
      {Value(1.5), 'N'},
      {Value("x"), 'C'},
      {Value::Date(2456357), 'D'},
      {Value::DateTime(1), 'T'},
      {Value::NewArray(), 'A'},
      {Value::Callback([](std::span<const Value>) { return Value(); }), 'B'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.v.TypeLetter(), c.letter);
  EXPECT_EQ(Value(-12.9).AsInteger(), -12);
  EXPECT_EQ(Value("12").AsInteger(), 0);
  EXPECT_EQ(Value(5).Width(), 10);
  EXPECT_EQ(Value(1234567890).Width(), 20);
  EXPECT_EQ(Value::Integer(5, 3).Width(), 3);
}

TEST(Value, CallbacksReceiveTheirArguments) {
  Value add = Value::Callback(
      [](std::span<const Value> args) { return Value(args[0].AsInteger() + args[1].AsInteger()); });
  Value copy = add;
  EXPECT_EQ(copy.Call({2, 3}).AsInteger(), 5);
  EXPECT_TRUE(Value(1).Call({}).IsNil());
}

}  // namespace
}  // namespace velmor

namespace velmor {
namespace {

TEST(Value, AssigningAnElementOfTheLastHoldersArrayKeepsIt) {
  Value v = Value::ArrayOf({Value("kept"), 2});
  v = std::move(v[1]);
  EXPECT_EQ(v.AsText(), "kept");
  Value w = Value::ArrayOf({Value::ArrayOf({"inner"})});
  w = w[1];
  EXPECT_EQ(w[1].AsText(), "inner");
}

}  // namespace
}  // namespace velmor
