#include "ui/grid/PacedUpdate.h"

#include <QObject>
#include <QTimer>
#include <utility>

namespace velmor {

PacedUpdate::PacedUpdate(QObject* oParent, int nIntervalMs, std::function<void()> fnUpdate)
    : timer_(new QTimer(oParent)), fnUpdate_(std::move(fnUpdate)) {
  timer_->setSingleShot(true);
  timer_->setInterval(nIntervalMs);
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
    if (!owed_) return;
    owed_ = false;
    timer_->start();
    fnUpdate_();
  });
}

PacedUpdate::~PacedUpdate() {
  delete timer_;
}

void PacedUpdate::Request() {
  if (timer_->isActive()) {
    owed_ = true;
    return;
  }
  timer_->start();
  fnUpdate_();
}

void PacedUpdate::Now() {
  owed_ = false;
  timer_->stop();
  fnUpdate_();
}

}  // namespace velmor
