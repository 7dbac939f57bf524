// The compiled expression over a million rows {name, number} (plus the row-number column a
// memory store adds) against a plain C++ loop doing the same work over the same rows held as
// std::vector<std::pair<int32_t, std::string>>, comparing with std::string_view:
//   - filter: keep (pointers to) the rows for which LEFT(NOME,1) == 'M';
//   - locate: find the first row whose name equals one near the end, with the none-guards
//     a search adds.
// Compiling is part of the measured work, as each Filter or Locate compiles once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/Value.h"
#include "data/expr/ExpCondition.h"

namespace velmor {
namespace {

constexpr std::size_t kRows = 1000000;

const std::vector<Value>& Rows() {
  static const std::vector<Value> rows = [] {
    std::vector<Value> out;
    out.reserve(kRows);
    // The third column is the row number a memory store adds.
    bench::MakeNamedRows(kRows, [&](const std::string& name, long long number) {
      const auto nRow = static_cast<long long>(out.size() + 1);
      out.push_back(Value::ArrayOf({Value(name), Value(number), Value(nRow)}));
    });
    return out;
  }();
  return rows;
}

const ExpPairs& Pairs() {
  static const ExpPairs pairs = FieldPairs({"NOME", "NUMERO"});
  return pairs;
}

std::string Target() {
  return Rows()[kRows - 10][1].Text();
}

using bench::PlainRow;

// The same rows as the floors hold them.
const std::vector<PlainRow>& PlainRows() {
  static const std::vector<PlainRow> rows = bench::MakePlainRows(kRows);
  return rows;
}

void FilterFloor(benchmark::State& state) {
  const std::vector<PlainRow>& rows = PlainRows();
  std::vector<const PlainRow*> kept;
  kept.reserve(kRows);
  for (auto _ : state) {
    kept.clear();
    for (const PlainRow& row : rows) {
      if (std::string_view(row.second).substr(0, 1) == "M") kept.push_back(&row);
    }
    benchmark::DoNotOptimize(kept.data());
  }
}

void FilterExpression(benchmark::State& state) {
  const std::vector<Value>& rows = Rows();
  // NOTE: the rows kept as the floor keeps them, by pointer: what is measured is the
  // expression, not the counting of references (the memory dataset's filter pays those).
  std::vector<const Value*> kept;
  kept.reserve(kRows);
  for (auto _ : state) {
    kept.clear();
    TRowCondition condition("filter error");
    if (!condition.Prepare("LEFT(NOME,1) == 'M'", Pairs(), ExpUse::Filter))
      state.SkipWithError("compile");
    for (const Value& row : rows) {
      if (condition.Matches(row)) kept.push_back(&row);
    }
    benchmark::DoNotOptimize(kept.data());
  }
}

void LocateFloor(benchmark::State& state) {
  const std::vector<PlainRow>& rows = PlainRows();
  const std::string target = Target();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (std::string_view(rows[i].second) == target) {
        found = i + 1;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void LocateExpression(benchmark::State& state) {
  const std::vector<Value>& rows = Rows();
  const std::string expr = "NOME == '" + Target() + "'";
  for (auto _ : state) {
    TRowCondition condition("locate error");
    if (!condition.Prepare(expr, Pairs(), ExpUse::Locate)) state.SkipWithError("compile");
    std::size_t found = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (condition.Matches(rows[i])) {
        found = i + 1;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  using namespace velmor;
  bench::RegisterRounds("expr_filter_1M", FilterFloor, FilterExpression);
  bench::RegisterRounds("expr_locate_1M", LocateFloor, LocateExpression);
  benchmark::Initialize(&argc, argv);
  (void)Rows();  // built before timing
  (void)PlainRows();
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"expr_filter_1M", "expr_locate_1M"})
    bench::RoundsRatioOf(reporter, name, 3.0);
  benchmark::Shutdown();
  return 0;
}
