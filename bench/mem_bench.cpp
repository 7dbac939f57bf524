// The memory dataset over a million rows {name, number} against the same work written
// directly in plain C++ over the same rows held as std::vector<std::pair<int32_t,
// std::string>>, without the expression language and the value model:
//   - sort: the dataset's Sort by name, against std::sort of pointers to the rows comparing
//     their names as std::string_view;
//   - filter: the dataset's Filter with LEFT(NOME,1) == 'M', against a loop keeping
//     pointers to the rows whose name begins with M;
//   - locate: the dataset's Locate of a name near the end, against a loop comparing each
//     name with it as std::string_view.
// Each of the dataset's operations rewrites and compiles its expression and rebuilds its
// working set every time, as it does for the program. Also prints the memory held per row.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "core/Value.h"
#include "data/mem/MemDataSet.h"
#include "data/mem/MemRecords.h"

namespace velmor {
namespace {

using bench::HeapInUse;

constexpr std::size_t kRows = 1000000;

// Memory per row, measured while the rows are made and opened.
struct RowBytes {
  double given{0};   // the rows as a caller builds them
  double opened{0};  // after Open (the row-number column added)
  double sorted{0};  // with a sort order set (the working set is an array of its own)
};
RowBytes gBytes;

Value MakeRows() {
  ValueArray rows;
  rows.reserve(kRows);
  bench::MakeNamedRows(kRows, [&](const std::string& name, long long number) {
    rows.push_back(Value::ArrayOf({Value(name), Value(number)}));
  });
  return Value::ArrayOf(std::move(rows));
}

TMemDataSet& DataSet() {
  static TMemDataSet* ds = [] {
    const std::size_t start = HeapInUse();
    Value rows = MakeRows();
    const std::size_t made = HeapInUse();
    auto* set = new TMemDataSet;
    set->Create();
    set->lUpdLinked = false;
    if (!set->Open(rows, Value::ArrayOf({Value("NOME"), Value("NUMERO")}))) std::abort();
    const std::size_t opened = HeapInUse();
    if (!set->Sort("NOME")) std::abort();
    const std::size_t sorted = HeapInUse();
    if (!set->Sort("")) std::abort();
    gBytes.given = static_cast<double>(made - start) / kRows;
    gBytes.opened = static_cast<double>(opened - start) / kRows;
    gBytes.sorted = static_cast<double>(sorted - start) / kRows;
    return set;
  }();
  return *ds;
}

// The rows as the dataset holds them (each with its row number), in data order.
const ValueArray& Rows() {
  static const ValueArray rows = DataSet().aData().Items();
  return rows;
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

void SortFloor(benchmark::State& state) {
  const std::vector<PlainRow>& rows = PlainRows();
  for (auto _ : state) {
    std::vector<const PlainRow*> order;
    order.reserve(rows.size());
    for (const PlainRow& row : rows)
      order.push_back(&row);
    std::sort(order.begin(), order.end(), [](const PlainRow* a, const PlainRow* b) {
      return std::string_view(a->second) < std::string_view(b->second);
    });
    benchmark::DoNotOptimize(order.data());
  }
}

void SortDataSet(benchmark::State& state) {
  TMemDataSet& ds = DataSet();
  for (auto _ : state) {
    if (!ds.Sort("NOME")) state.SkipWithError("sort");
    benchmark::DoNotOptimize(ds.Recno());
  }
  static_cast<void>(ds.Sort(""));
}

void FilterFloor(benchmark::State& state) {
  const std::vector<PlainRow>& rows = PlainRows();
  for (auto _ : state) {
    std::vector<const PlainRow*> kept;
    for (const PlainRow& row : rows) {
      if (std::string_view(row.second).substr(0, 1) == "M") kept.push_back(&row);
    }
    benchmark::DoNotOptimize(kept.data());
  }
}

void FilterDataSet(benchmark::State& state) {
  TMemDataSet& ds = DataSet();
  for (auto _ : state) {
    ds.Filter("LEFT(NOME,1) == 'M'");
    benchmark::DoNotOptimize(ds.RecCount());
  }
  ds.Filter("");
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

void LocateDataSet(benchmark::State& state) {
  TMemDataSet& ds = DataSet();
  const std::string expr = "NOME == '" + Target() + "'";
  for (auto _ : state) {
    if (!ds.Locate(expr)) state.SkipWithError("locate");
    benchmark::DoNotOptimize(ds.Recno());
  }
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  using namespace velmor;
  const struct {
    const char* name;
    void (*floor)(benchmark::State&);
    void (*ours)(benchmark::State&);
  } pairs[] = {
      {"mem_sort_1M", SortFloor, SortDataSet},
      {"mem_filter_1M", FilterFloor, FilterDataSet},
      {"mem_locate_1M", LocateFloor, LocateDataSet},
  };
  for (const auto& p : pairs)
    bench::RegisterRounds(p.name, p.floor, p.ours);
  benchmark::Initialize(&argc, argv);
  static_cast<void>(Rows());  // built before timing
  static_cast<void>(PlainRows());
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("bytes per row: %.1f as given, %.1f open, %.1f open with a sort order\n",
              gBytes.given, gBytes.opened, gBytes.sorted);
  for (const auto& p : pairs)
    bench::RoundsRatioOf(reporter, p.name, 3.0);
  benchmark::Shutdown();
  return 0;
}
