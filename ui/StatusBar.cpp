#include "ui/StatusBar.h"

#include <qdrawutil.h>
#include <QFontMetrics>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include "core/Cp1252.h"

namespace velmor {

TStatusBar::TStatusBar(QWidget* oParent) : QWidget(oParent) {}

TStatusBar::~TStatusBar() = default;

TStatusBar::Panel& TStatusBar::AddItem(std::string_view cText, int nWidth, int nImage,
                                       bool lClock) {
  panels_.push_back(Panel{std::string(cText), nWidth, nImage, lClock});
  if (lClock) {
    if (clock_ == nullptr) {
      clock_ = new QTimer(this);
      clock_->setInterval(500);
      QObject::connect(clock_, &QTimer::timeout, this, [this] { Tick(); });
      clock_->start();
    }
    Tick();
  }
  update();
  return panels_.back();
}

void TStatusBar::SetItem(int n, std::string_view cText, int nImage) {
  if (n < 1 || n > static_cast<int>(panels_.size())) return;
  Panel& panel = panels_[static_cast<std::size_t>(n) - 1];
  if (panel.cText == cText && panel.nImage == nImage) return;
  panel.cText = std::string(cText);
  panel.nImage = nImage;
  // NOTE: drawn now, not at the next pass of the event loop: the window may be waiting
  // for the server, with no pass to come until the statement ends.
  repaint();
}

void TStatusBar::Tick() {
  const std::string now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString();
  bool changed = false;
  for (Panel& panel : panels_) {
    if (panel.lClock && panel.cText != now) {
      panel.cText = now;
      changed = true;
    }
  }
  if (changed) update();
}

QRect TStatusBar::PanelRect(int n) const {
  if (n < 1 || n > static_cast<int>(panels_.size())) return {};
  int x = 0;
  for (int i = 1; i < n; ++i)
    x += panels_[i - 1].nWidth;
  // The last panel takes what is left up to the right edge.
  const int w =
      n == static_cast<int>(panels_.size()) ? std::max(0, width() - x) : panels_[n - 1].nWidth;
  return QRect(x, 0, w, height());
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (panels_.empty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     ToUnicode(cText));
    return;
  }
  for (int n = 1; n <= static_cast<int>(panels_.size()); ++n) {
    const Panel& panel = panels_[n - 1];
    const QRect r = PanelRect(n).adjusted(0, 2, -2, 0);
    qDrawShadePanel(&painter, r, palette(), true, 1);
    if (oImageList && panel.nImage >= 1 && panel.nImage <= oImageList->Len()) {
      const QSize size(oImageList->nWidth, oImageList->nHeight);
      const QPixmap picture = oImageList->Icon(panel.nImage).pixmap(size, devicePixelRatioF());
      const int top = r.top() + (r.height() - size.height()) / 2;
      painter.drawPixmap(QRect(QPoint(r.left() + 2, top), size), picture);
    }
    painter.setFont(PanelFont(n));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(PanelTextRect(n), Qt::AlignVCenter | Qt::AlignLeft, ToUnicode(panel.cText));
  }
}

QRect TStatusBar::PanelTextRect(int n) const {
  if (n < 1 || n > static_cast<int>(panels_.size())) return {};
  const Panel& panel = panels_[static_cast<std::size_t>(n) - 1];
  const QRect r = PanelRect(n).adjusted(0, 2, -2, 0);
  int textLeft = r.left() + 2;
  if (oImageList && panel.nImage >= 1 && panel.nImage <= oImageList->Len())
    textLeft += oImageList->nWidth + 2;
  return QRect(textLeft, r.top(), r.right() - textLeft, r.height());
}

QFont TStatusBar::PanelFont(int n) const {
  QFont f = font();
  if (n < 1 || n > static_cast<int>(panels_.size())) return f;
  const QString text = ToUnicode(panels_[static_cast<std::size_t>(n) - 1].cText);
  const int room = PanelTextRect(n).width();
  // NOTE: the panels were laid out for a narrow system font; the date in the desktop's
  // font would lose its last digits ("Data: 24/12/202").
  while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSize() > 6)
    f.setPointSize(f.pointSize() - 1);
  return f;
}

}  // namespace velmor
