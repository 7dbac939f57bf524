#pragma once
// What the benchmarks share to measure: wall time, heap in use, the rows of the memory
// benchmarks, and the "ratio" lines that bench/run collects.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace velmor::bench {

// Seconds of wall time since t0.
inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The heap bytes in use: malloc's own count, chunk overhead included.
inline std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One line that bench/run collects: ours against the peer, and the goal it must meet.
inline void Ratio(const char* name, double value, double limit) {
  std::printf("ratio %s %.2f goal <= %.1f\n", name, value, limit);
}

// Calls add(name, number) for each of nRows rows of the memory benchmarks, the same rows on
// every run: the name is a first name, a random number and the row's index (so no two
// names are alike), the number is 0..999.
template <typename Add>
void MakeNamedRows(std::size_t nRows, Add&& add) {
  static constexpr const char* kFirst[] = {"Maria",   "Jos\xE9",   "Ana",    "Marcos",  "Beatriz",
                                           "Jo\xE3o", "Carla",     "Miguel", "Lu\xEDs", "Paula",
                                           "Rafael",  "M\xF4nica", "Tiago"};
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < nRows; ++i) {
    std::string name = kFirst[rng() % std::size(kFirst)];
    name.append(" ").append(std::to_string(rng() % 100000)).append(" ").append(std::to_string(i));
    const long long number = static_cast<long long>(rng() % 1000);
    add(name, number);
  }
}

// Keeps the time per iteration of every run, so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: the ratio lines that follow are read by scripts.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of the run of that name; 0 when there was none.
  double Time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace velmor::bench
