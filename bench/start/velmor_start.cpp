// The program's own start-up, as the real program makes it, for the start-up benchmark: the
// start-up notice is answered at once. When the main window has painted it prints the
// painted line of bench/BenchSupport.h (the rows are those in the grid then, the first
// screenfuls), goes on while the rest of the rows arrive and, once the read has ended with
// every row, prints the read line, then the peak line, and ends. A read that stops short, or any
// other message box, ends it with "failed: <why>".
//
// With VELMOR_START_KEYS=<n> in its environment it also times the grid's answer to the
// Down key, from the key event posted to the grid's rows painted again: n keys while the
// rows arrive ("keys arriving <ms> ..."), then, the whole list read and the grid back on
// its first row, as many as were answered while they arrived ("keys read <ms> ...").

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/ProgramMain.h"
#include "app/Startup.h"
#include "core/Platform.h"
#include "data/dataset/DataSet.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace {

using velmor::bench::ReportStartFailed;
using velmor::bench::SteadyNanoseconds;

// Between one key answered and the next one posted, so that the keys fall anywhere
// between two blocks of rows and not always right after one.
constexpr int kKeyGapMs = 7;
// A key the grid has not answered by then is a failed start.
constexpr int kKeyDeadlineMs = 5000;

// Watches the window from its first paint to the end of its read, and times the keys.
class StartWatch : public QObject {
 public:
  StartWatch(velmor::frmVelmor* window, int nKeys) : window_(window), keys_(nKeys) {
    grid_ = window_->oDBVelmor;
    velmor::TDataSet* ds = window_->oDT;
    if (ds == nullptr) ReportStartFailed("the window has no contact table");
    // The window follows the rows as before; this hears of the read's end besides.
    auto follow = ds->OnRowsArrived;
    ds->OnRowsArrived = [this, follow](velmor::TDataSet* oSender) {
      if (follow) follow(oSender);
      if (painted_ && !oSender->lReading()) ReadEnded();
    };
    grid_->viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || inner_) return QObject::eventFilter(watched, event);
    if (!painted_) {
      painted_ = true;
      // The widgets of one window paint in one pass; a zero timer runs after it.
      QTimer::singleShot(0, this, [this] { FirstPainted(); });
      return QObject::eventFilter(watched, event);
    }
    if (!awaiting_ || keyPosted_.load() == 0) return QObject::eventFilter(watched, event);
    // The grid paints now, inside this call; the key's time ends when it has.
    inner_ = true;
    QCoreApplication::sendEvent(watched, event);
    inner_ = false;
    KeyAnswered(static_cast<double>(SteadyNanoseconds() - keyPosted_.load()) / 1e6);
    return true;
  }

 private:
  enum class Phase { kArriving, kHome, kRead, kDone };

  void FirstPainted() {
    velmor::bench::PrintPainted(window_->oDT->RecCount(), window_->width(), window_->height());
    if (keys_ > 0) NextKey();
    if (!window_->oDT->lReading()) ReadEnded();
  }

  void ReadEnded() {
    if (readReported_) return;
    readReported_ = true;
    velmor::TDataSet* ds = window_->oDT;
    if (!ds->lWhole()) {
      const std::string why =
          "the read ended with " + std::to_string(ds->RecCount()) + " rows, not the whole list";
      ReportStartFailed(why.c_str());
    }
    std::printf(velmor::bench::kReadLine, SteadyNanoseconds(), ds->RecCount());
    std::fflush(stdout);
    if (keys_ == 0) velmor::bench::EndReportingPeak();
    // A key waiting for its paint goes on; the next one finds the list read.
    if (!awaiting_ && phase_ == Phase::kArriving)
      QTimer::singleShot(0, this, [this] { NextKey(); });
  }

  // NOTE: the key comes from a thread of its own after the gap, as the desktop's input
  // does (the display connection is read in a thread of its own): posted from a timer of
  // this thread's event loop it would wait for whatever else that timer round runs.
  void Post(int nKey) {
    awaiting_ = true;
    keyPosted_.store(0);
    const int posted = ++posted_;
    // Made here: a key event may make the application's keyboard device, a child of the
    // application that belongs to this thread.
    auto* press = new QKeyEvent(QEvent::KeyPress, nKey, Qt::NoModifier);
    auto* release = new QKeyEvent(QEvent::KeyRelease, nKey, Qt::NoModifier);
    std::thread([this, press, release] {
      std::this_thread::sleep_for(std::chrono::milliseconds(kKeyGapMs));
      keyPosted_.store(SteadyNanoseconds());
      QCoreApplication::postEvent(grid_, press);
      QCoreApplication::postEvent(grid_, release);
    }).detach();
    QTimer::singleShot(kKeyDeadlineMs, this, [this, posted] {
      if (awaiting_ && posted_ == posted) ReportStartFailed("a key went unanswered");
    });
  }

  void NextKey() {
    if (awaiting_) return;
    switch (phase_) {
      case Phase::kArriving:
        if (window_->oDT->lReading() && static_cast<int>(arriving_.size()) < keys_) {
          Post(Qt::Key_Down);
          return;
        }
        if (window_->oDT->lReading()) return;  // the read's end asks again
        if (arriving_.empty()) ReportStartFailed("every row arrived before a key was timed");
        // The same keys from the same row, now over the whole list.
        phase_ = Phase::kHome;
        Post(Qt::Key_Home);
        return;
      case Phase::kRead:
        if (read_.size() < arriving_.size()) {
          Post(Qt::Key_Down);
          return;
        }
        phase_ = Phase::kDone;
        PrintKeys("arriving", arriving_);
        PrintKeys("read", read_);
        velmor::bench::EndReportingPeak();
      case Phase::kHome:
      case Phase::kDone:
        return;
    }
  }

  void KeyAnswered(double ms) {
    awaiting_ = false;
    if (phase_ == Phase::kArriving) {
      arriving_.push_back(ms);
    } else if (phase_ == Phase::kHome) {
      phase_ = Phase::kRead;
    } else if (phase_ == Phase::kRead) {
      read_.push_back(ms);
    }
    QTimer::singleShot(0, this, [this] { NextKey(); });
  }

  static void PrintKeys(const char* cWhen, const std::vector<double>& aMs) {
    std::printf("keys %s", cWhen);
    for (const double ms : aMs)
      std::printf(" %.3f", ms);
    std::printf("\n");
    std::fflush(stdout);
  }

  velmor::frmVelmor* window_;
  velmor::TDBBrowse* grid_;
  int keys_;
  Phase phase_{Phase::kArriving};
  bool painted_{false};
  bool readReported_{false};
  bool awaiting_{false};
  bool inner_{false};
  int posted_{0};
  std::atomic<long long> keyPosted_{0};
  std::vector<double> arriving_, read_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* keys = std::getenv("VELMOR_START_KEYS");
  const int nKeys = keys != nullptr ? std::atoi(keys) : 0;
  return velmor::ProgramMain(argc, argv, [nKeys] {
    velmor::Platform().messageBox = [](const velmor::MessageBoxRequest& request) {
      if (request.cCaption == "Alerta") return 1;  // the start-up notice: OK
      ReportStartFailed(request.cText.c_str());
    };
    auto create = velmor::Startup().createMainWindow;
    velmor::Startup().createMainWindow = [create, nKeys] {
      create();
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<velmor::frmVelmor*>(top)) new StartWatch(window, nKeys);
      }
    };
  });
}
