#pragma once
// An update of what the screen shows that may be asked for far more often than the screen
// can show it (a count that grows block after block): the first call runs it at once, and
// calls within the next interval are kept for its end, where the update runs once more.
// So it runs at most once an interval, and the last state asked for is always shown.

#include <QPointer>
#include <QTimer>
#include <functional>

class QObject;

namespace velmor {

// How often what follows the rows of a read arriving (the grid's scroll bar, the window's
// count) is shown again: more often than the eye tells, far less than blocks arrive.
inline constexpr int kArrivingPaceMs = 50;

class PacedUpdate {
 public:
  // The interval's timer is a child of oParent and goes with it.
  PacedUpdate(QObject* oParent, int nIntervalMs, std::function<void()> fnUpdate);
  ~PacedUpdate();
  PacedUpdate(const PacedUpdate&) = delete;
  PacedUpdate& operator=(const PacedUpdate&) = delete;

  // At once when no interval is running, else at its end.
  void Request();
  // At once, whatever was asked before; no update is owed after it.
  void Now();

 private:
  QPointer<QTimer> timer_;
  std::function<void()> fnUpdate_;
  bool owed_{false};
};

}  // namespace velmor
