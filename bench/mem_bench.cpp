// The memory dataset over a million rows {name, number} against the same work written
// directly in C++ over the same rows. Each floor does what the dataset does, step for step,
// without the expression language and the value model's generality:
//   - sort: the dataset's Sort by name, against a stable sort of (name, row index) pairs,
//     the name read once per row, followed by gathering the rows in that order;
//   - filter: the dataset's Filter with LEFT(NOME,1) == 'M', against a loop noting the
//     indexes of the rows whose name begins with M, followed by gathering those rows;
//   - locate: the dataset's Locate of a name near the end, against a loop looking for it.
// Each of the dataset's operations rewrites and compiles its expression and rebuilds its
// working set every time, as it does for the program. Also prints the memory held per row.

#include <benchmark/benchmark.h>

#include <algorithm>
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

// NOTE: the dataset reaches each row's sort cell once and then compares through that
// pointer; a floor that looked the name up through the row on every comparison would be
// slower than the work it stands for, and flatter the dataset.
void SortFloor(benchmark::State& state) {
  const ValueArray& rows = Rows();
  struct Entry {
    std::string_view name;
    std::size_t index;
  };
  for (auto _ : state) {
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      entries.push_back({rows[i][1].AsText(), i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<Value> work;
    work.reserve(entries.size());
    for (const Entry& e : entries)
      work.push_back(rows[e.index]);
    benchmark::DoNotOptimize(work.data());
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
  const ValueArray& rows = Rows();
  for (auto _ : state) {
    std::vector<std::size_t> keptIndex;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Value& name = rows[i][1];
      if (name.IsText() && name.AsText().substr(0, 1) == "M") keptIndex.push_back(i);
    }
    std::vector<Value> kept;
    kept.reserve(keptIndex.size());
    for (const std::size_t i : keptIndex)
      kept.push_back(rows[i]);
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
  const ValueArray& rows = Rows();
  const std::string target = Target();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Value& name = rows[i][1];
      if (!name.IsNil() && name.IsText() && name.AsText() == target) {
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
  for (const auto& p : pairs) {
    benchmark::RegisterBenchmark((std::string(p.name) + "/floor").c_str(), p.floor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(p.name) + "/velmor").c_str(), p.ours)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  static_cast<void>(Rows());  // built before timing
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("bytes per row: %.1f as given, %.1f open, %.1f open with a sort order\n",
              gBytes.given, gBytes.opened, gBytes.sorted);
  for (const auto& p : pairs) {
    bench::RatioOf(p.name, reporter.SideOf(std::string(p.name) + "/velmor"),
                   reporter.SideOf(std::string(p.name) + "/floor"), 3.0);
  }
  benchmark::Shutdown();
  return 0;
}
