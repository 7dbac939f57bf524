// Rows as the data source builds them: fixed-size arrays whose values live in the array's
// own block until the array grows or hands out its vector. Whatever the storage, every
// holder of an array sees the same elements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Value.h"

namespace velmor {
namespace {

std::vector<std::string> Texts(const Value& row) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= row.Len(); ++i)
    out.push_back(row[i].IsText() ? row[i].Text() : "-");
  return out;
}

TEST(RowValues, HoldersShareTheElementsThroughEveryChangeOfStorage) {
  using Step = void (*)(Value&);
  struct Case {
    const char* name;
    Step change;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"write a slot", [](Value& r) { r[2] = Value("B"); }, {"a", "B", "c"}},
      {"shrink within the block", [](Value& r) { r.Resize(1); }, {"a"}},
      {"shrink, then grow back",
       [](Value& r) {
         r.Resize(1);
         r.Resize(3);
       },
       {"a", "-", "-"}},
      {"append beyond the block", [](Value& r) { r.Append(Value("d")); }, {"a", "b", "c", "d"}},
      {"hand out the vector",
       [](Value& r) { r.Items().push_back(Value("v")); },
       {"a", "b", "c", "v"}},
      {"hand out the vector, then write",
       [](Value& r) {
         static_cast<void>(r.Items());
         r[1] = Value("A");
         r.Append(Value("e"));
       },
       {"A", "b", "c", "e"}},
      {"grow past the block by resizing",
       [](Value& r) {
         r.Resize(5);
         r[5] = Value("z");
       },
       {"a", "b", "c", "-", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value row = Value::NewArray(3);
    row[1] = Value("a");
    row[2] = Value("b");
    row[3] = Value("c");
    Value other = row;  // a second holder of the same array
    const Value keptText = row[2];
    c.change(row);
    EXPECT_EQ(Texts(row), c.after);
    EXPECT_EQ(Texts(other), c.after);
    EXPECT_TRUE(other.SameArray(row));
    EXPECT_EQ(keptText.Text(), "b");  // a value taken out is independent of the row
    // Items() sees exactly what indexing sees.
    ASSERT_EQ(other.Items().size(), c.after.size());
    EXPECT_EQ(Texts(Value::ArrayOf(other.Items())), c.after);
  }
}

TEST(RowValues, ArraysOfEverySizeKeepTheirElements) {
  for (std::size_t n : {0u, 1u, 2u, 17u, 70000u}) {
    SCOPED_TRACE(n);
    Value row = Value::NewArray(n);
    ASSERT_EQ(row.Len(), n);
    for (std::size_t i = 1; i <= n; ++i)
      row[i] = Value(static_cast<long long>(i));
    Value copy = Value::ArrayOf(row.Items());
    ASSERT_EQ(copy.Len(), n);
    for (std::size_t i = 1; i <= n; ++i)
      ASSERT_EQ(copy[i].AsInteger(), static_cast<long long>(i));
    EXPECT_TRUE(row[n + 1].IsNil());
    EXPECT_TRUE(row[0].IsNil());
  }
  Value listed = Value::ArrayOf({Value("x"), Value(1), Value::NewArray(2)});
  EXPECT_EQ(listed.Len(), 3u);
  EXPECT_EQ(listed[3].Len(), 2u);
}

TEST(RowValues, ReleasingManyRowsAndTextsReusesTheirMemory) {
  // Blocks of every small size are made, dropped and made again; the values survive.
  for (int round = 0; round < 3; ++round) {
    std::vector<Value> rows;
    for (int i = 0; i < 20000; ++i) {
      Value row = Value::NewArray(static_cast<std::size_t>(i % 5));
      for (std::size_t k = 1; k <= row.Len(); ++k) {
        row[k] = Value(std::string(static_cast<std::size_t>((i + k) % 300), 'x'));
      }
      rows.push_back(row);
    }
    for (int i = 0; i < 20000; i += 997) {
      const Value& row = rows[static_cast<std::size_t>(i)];
      for (std::size_t k = 1; k <= row.Len(); ++k) {
        ASSERT_EQ(row[k].Len(), static_cast<std::size_t>((i + k) % 300));
      }
    }
  }
}

}  // namespace
}  // namespace velmor
