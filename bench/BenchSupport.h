#pragma once
// What the benchmarks share to measure: wall time, heap in use, the rows of the memory
// benchmarks, a measurement in a fresh child process, the "ratio" lines that bench/run
// collects, and how the programs the start-up benchmark starts say that they have painted.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmor::bench {

// Seconds of wall time since t0.
inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The median of the samples; 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// The heap bytes in use: malloc's own count, chunk overhead included.
inline std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A goal as it was written: as many decimals as it has (1.15, 1.3), at least one (3.0).
inline std::string GoalText(double limit) {
  char text[32] = "";
  for (int decimals = 1; decimals <= 6; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, limit);
    if (std::strtod(text, nullptr) == limit) break;
  }
  return text;
}

// One line that bench/run collects: ours against the peer, and the goal it must meet.
inline void Ratio(const char* name, double value, double limit) {
  std::printf("ratio %s %.2f goal <= %s\n", name, value, GoalText(limit).c_str());
}

// One side of a comparison: its figure, and why it cannot stand in a ratio ("" when it
// can).
struct Side {
  double value{0};
  std::string failure;
};

// The side's figure, or a failure when it reported one, read fewer rows than the table holds
// or measured nothing.
inline Side Measured(double value, long long nRows, long long nWanted,
                     const std::string& failure = {}) {
  if (!failure.empty()) return {value, failure};
  if (nRows < nWanted) {
    return {value, "read " + std::to_string(nRows) + " of " + std::to_string(nWanted) + " rows"};
  }
  if (!(value > 0)) return {value, "measured nothing"};
  return {value, {}};
}

// The ratio line of ours against the peer; when either side failed, a "no ratio" line that
// says which and why instead, so that a broken side never passes for a good figure.
inline void RatioOf(const char* name, const Side& ours, const Side& peer, double limit) {
  if (!ours.failure.empty() || !peer.failure.empty()) {
    std::string why;
    if (!ours.failure.empty()) why = "velmor " + ours.failure;
    if (!peer.failure.empty()) why += (why.empty() ? "peer " : "; peer ") + peer.failure;
    std::printf("no ratio: %s: %s\n", name, why.c_str());
    return;
  }
  Ratio(name, ours.value / peer.value, limit);
}

// What a measurement in a child process reports back. Plain data: it travels through a pipe.
struct ChildReport {
  double seconds{0};      // wall time of the measured work
  double bytesPerRow{0};  // growth of the resident set while the rows are held, per row
  long long rows{0};      // rows the work read
  char failure[160]{};    // why the work failed ("" when it did not)
};
static_assert(std::is_trivially_copyable_v<ChildReport>);

// Runs fn(report) in a child process made for it, so that it meets the allocator as a
// program's start-up does, with nothing freed earlier to reuse; answers what it reported.
// The child ends without releasing what fn still holds.
template <typename Fn>
ChildReport InChild(Fn&& fn) {
  ChildReport report;
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) {
    std::snprintf(report.failure, sizeof report.failure, "no pipe for the child");
    return report;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    // Memory the parent freed goes back to the system first, so it is not counted as free
    // room that the rows fill without growing the resident set.
    malloc_trim(0);
    ChildReport mine;
    fn(mine);
    const ssize_t written = ::write(pipeFd[1], &mine, sizeof mine);
    std::fflush(nullptr);
    ::_exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
  }
  ::close(pipeFd[1]);
  if (pid < 0 || ::read(pipeFd[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
    report = ChildReport{};
    std::snprintf(report.failure, sizeof report.failure, "the child process failed");
  }
  ::close(pipeFd[0]);
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  return report;
}

// Sets the report's failure text.
inline void Fail(ChildReport& report, const std::string& why) {
  std::snprintf(report.failure, sizeof report.failure, "%s", why.c_str());
}

// A child's report as one side of a comparison: its time, or its bytes per row.
inline Side TimeOf(const ChildReport& r, long long nWanted) {
  return Measured(r.seconds, r.rows, nWanted, r.failure);
}
inline Side BytesOf(const ChildReport& r, long long nWanted) {
  return Measured(r.bytesPerRow, r.rows, nWanted, r.failure);
}

// One side of a cold comparison: its name in the output and its work, done in a fresh child
// process each time.
struct ColdSide {
  const char* name;
  std::function<void(ChildReport&)> work;
};

// Each side's work in nRuns fresh child processes, the sides taken in turn (first, second,
// ..., first, second, ...), so that a busy moment of the machine does not fall on one side
// only. Answers for each side the median seconds and the median bytes per row of its runs,
// the fewest rows any run read and the first failure; prints every run's time.
inline std::vector<ChildReport> ColdMedians(const std::vector<ColdSide>& sides, int nRuns = 5) {
  std::vector<std::vector<ChildReport>> runs(sides.size());
  for (int i = 0; i < nRuns; ++i) {
    for (std::size_t s = 0; s < sides.size(); ++s)
      runs[s].push_back(InChild(sides[s].work));
  }
  std::vector<ChildReport> medians;
  for (std::size_t s = 0; s < sides.size(); ++s) {
    ChildReport median = runs[s].front();
    std::vector<double> seconds, bytes;
    std::printf("cold %s, seconds of each run:", sides[s].name);
    for (const ChildReport& r : runs[s]) {
      seconds.push_back(r.seconds);
      bytes.push_back(r.bytesPerRow);
      median.rows = std::min(median.rows, r.rows);
      if (median.failure[0] == '\0' && r.failure[0] != '\0') {
        std::memcpy(median.failure, r.failure, sizeof median.failure);
      }
      std::printf(" %.3f", r.seconds);
    }
    std::printf("\n");
    median.seconds = Median(seconds);
    median.bytesPerRow = Median(bytes);
    medians.push_back(median);
  }
  return medians;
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

// The rows of MakeNamedRows as plain C++ holds them: the number and the name.
using PlainRow = std::pair<std::int32_t, std::string>;
inline std::vector<PlainRow> MakePlainRows(std::size_t nRows) {
  std::vector<PlainRow> rows;
  rows.reserve(nRows);
  MakeNamedRows(nRows, [&](const std::string& name, long long number) {
    rows.emplace_back(static_cast<std::int32_t>(number), name);
  });
  return rows;
}

// Keeps the time per iteration of every run, so that the ratios can be printed: of a run
// repeated, the median of its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: the ratio lines that follow are read by scripts.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
      } else {
        times_[name] = run.GetAdjustedRealTime();
      }
      if (run.error_occurred) errors_[name] = run.error_message;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of the run of that name (the median of its repetitions); 0 when there was none.
  double Time(const std::string& name) const {
    const auto median = medians_.find(name);
    if (median != medians_.end()) return median->second;
    const auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  // The run of that name as one side of a comparison: failed when it reported an error or
  // did not run.
  Side SideOf(const std::string& name) const {
    const auto it = errors_.find(name);
    if (it != errors_.end()) return {Time(name), it->second.empty() ? "failed" : it->second};
    return Measured(Time(name), 0, 0);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> errors_;
};

// A comparison measured in rounds, for work that runs in this process: each round times
// the floor and then velmor, so that a busy moment of the machine falls on both sides of a
// round and not on one side only; the ratio is the median of the rounds' ratios.
// NOTE: a shared machine's memory bandwidth drifts by a third within a minute, and a ratio
// of two medians taken one side after the other drifts with it.
constexpr int kRounds = 7;

inline std::string RoundName(const std::string& name, const char* side, int round) {
  return name + "/" + side + "/round:" + std::to_string(round);
}

// Registers the kRounds rounds of a comparison named name.
inline void RegisterRounds(const std::string& name, void (*floor)(benchmark::State&),
                           void (*ours)(benchmark::State&)) {
  for (int round = 1; round <= kRounds; ++round) {
    benchmark::RegisterBenchmark(RoundName(name, "floor", round).c_str(), floor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(RoundName(name, "velmor", round).c_str(), ours)
        ->Unit(benchmark::kMillisecond);
  }
}

// The ratio line of a comparison registered with RegisterRounds, after the median times of
// both sides; a "no ratio" line when a run of either side failed or did not run.
inline void RoundsRatioOf(const RatioReporter& reporter, const std::string& name, double limit) {
  std::vector<double> ratios, ours, floors;
  for (int round = 1; round <= kRounds; ++round) {
    const Side velmor = reporter.SideOf(RoundName(name, "velmor", round));
    const Side floor = reporter.SideOf(RoundName(name, "floor", round));
    if (!velmor.failure.empty() || !floor.failure.empty()) {
      RatioOf(name.c_str(), velmor, floor, limit);
      return;
    }
    ratios.push_back(velmor.value / floor.value);
    ours.push_back(velmor.value);
    floors.push_back(floor.value);
  }
  std::printf("%s: median of %d rounds, velmor %.2f ms, floor %.2f ms\n", name.c_str(), kRounds,
              Median(ours), Median(floors));
  Ratio(name.c_str(), Median(ratios), limit);
}

// --- The programs the start-up benchmark starts ---------------------------------------------

// The line such a program prints when its window has painted, on the steady clock in
// nanoseconds: "painted <ns> rows <rows shown> size <width> <height>"; the peak line
// follows before it ends.
inline constexpr const char* kPaintedLine = "painted %lld rows %lld size %d %d\n";

// The steady clock now, in nanoseconds: what the programs' lines carry.
inline long long SteadyNanoseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// Prints the painted line for now; the process goes on.
inline void PrintPainted(long long nRows, int nWidth, int nHeight) {
  std::printf(kPaintedLine, SteadyNanoseconds(), nRows, nWidth, nHeight);
  std::fflush(stdout);
}

// The line such a program prints before it ends: "peak <bytes>", the peak resident set of
// its own process. NOTE: told by the program itself, not read from the parent's wait: the
// kernel keeps a child's peak across exec, so a child forked from a large parent would
// report the parent's size.
inline constexpr const char* kPeakLine = "peak %lld\n";

// The peak resident set of this process in bytes (VmHWM); 0 when it cannot be read.
inline long long PeakResidentBytes() {
  long long kb = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
    }
    std::fclose(status);
  }
  return kb * 1024;
}

// Prints the peak line and ends the process.
[[noreturn]] inline void EndReportingPeak() {
  std::printf(kPeakLine, PeakResidentBytes());
  std::fflush(stdout);
  std::_Exit(0);
}

// Prints the painted line for now, then the peak line, and ends the process.
[[noreturn]] inline void ReportPainted(long long nRows, int nWidth, int nHeight) {
  PrintPainted(nRows, nWidth, nHeight);
  EndReportingPeak();
}

// The line the program's own start prints once its read has ended, every row held: "read
// <ns> rows <rows held>". A read that ends without all its rows is a failed line instead.
inline constexpr const char* kReadLine = "read %lld rows %lld\n";

// Prints "failed: <why>" and ends the process.
[[noreturn]] inline void ReportStartFailed(const char* why) {
  std::printf("failed: %s\n", why);
  std::fflush(stdout);
  std::_Exit(1);
}

// Watches a window's paint events (installed on the widget that paints last) and calls
// report once, after the first paint pass of the window is over: the widgets of one window
// paint in one pass, and a zero timer runs after it.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(std::function<void()> report) : report_(std::move(report)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, this, [this] { report_(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> report_;
  bool seen_{false};
};

}  // namespace velmor::bench
