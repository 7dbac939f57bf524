#include "ui/ReBar.h"

#include <qdrawutil.h>
#include <QPainter>
#include <algorithm>

namespace velmor {

namespace {
constexpr int kGripWidth = 11;
}

TReBar::TReBar(QWidget* oParent) : QWidget(oParent) {}

void TReBar::AddBand(QWidget* oChild) {
  bands_.push_back(oChild);
}

void TReBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  for (QWidget* band : bands_) {
    const QRect r = band->geometry();
    // The band's frame and the grip at its left edge.
    qDrawShadeLine(&painter, 0, r.bottom() + 1, width(), r.bottom() + 1, palette(), true);
    const int x = std::max(0, r.left() - kGripWidth + 3);
    qDrawShadeLine(&painter, x, r.top() + 3, x, r.bottom() - 3, palette(), false);
    qDrawShadeLine(&painter, x + 3, r.top() + 3, x + 3, r.bottom() - 3, palette(), false);
  }
}

}  // namespace velmor
