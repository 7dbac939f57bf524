#include "report/PreviewArt.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmor {

namespace {

QPixmap Render(const QString& cName, int nSize) {
  QSvgRenderer renderer(QStringLiteral(":/velmor/icons/preview-%1.svg").arg(cName));
  if (!renderer.isValid()) return {};
  QPixmap pixmap(nSize, nSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

QIcon Disabled(const QPixmap& pixmap) {
  // A greyed copy for disabled buttons: the same shapes at a third of their opacity.
  QPixmap faded(pixmap.size());
  faded.fill(Qt::transparent);
  QPainter painter(&faded);
  painter.setOpacity(0.35);
  painter.drawPixmap(0, 0, pixmap);
  painter.end();
  QIcon icon(pixmap);
  icon.addPixmap(faded, QIcon::Disabled);
  return icon;
}

}  // namespace

QIcon PreviewIcon(const QString& cName, int nSize) {
  const QPixmap pixmap = Render(cName, nSize);
  if (pixmap.isNull()) return {};
  return Disabled(pixmap);
}

// NOTE: built on first use, not at load time: a cursor needs the GUI application.
const QCursor& PreviewZoomInCursor() {
  static const QCursor cursor(Render(QStringLiteral("zoomin"), 32), 13, 13);
  return cursor;
}

const QCursor& PreviewZoomOutCursor() {
  static const QCursor cursor(Render(QStringLiteral("zoomout"), 32), 13, 13);
  return cursor;
}

}  // namespace velmor
