#include "ui/ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmor {

namespace {
QString IconPath(std::string_view cName) {
  return QStringLiteral(":/velmor/icons/") + QString::fromLatin1(cName.data(), cName.size()) +
         QStringLiteral(".svg");
}

QPixmap Render(std::string_view cName, int nWidth, int nHeight, qreal dpr, bool lGrey) {
  QImage image(qRound(nWidth * dpr), qRound(nHeight * dpr), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(IconPath(cName));
  if (renderer.isValid()) {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
  }
  if (lGrey) {
    // A disabled button's picture: the same shapes in light greys.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = 128 + qGray(line[x]) / 2;
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}
}  // namespace

void TImageList::Add(std::string_view cName, bool lGrey) {
  Item item{std::string(cName), lGrey, QIcon()};
  for (qreal dpr : {1.0, 2.0})
    item.icon.addPixmap(Render(cName, nWidth, nHeight, dpr, lGrey));
  items_.push_back(std::move(item));
}

QIcon TImageList::Icon(int n) const {
  return n >= 1 && n <= Len() ? items_[n - 1].icon : QIcon();
}

std::string TImageList::Name(int n) const {
  return n >= 1 && n <= Len() ? items_[n - 1].cName : std::string();
}

bool TImageList::IsGrey(int n) const {
  return n >= 1 && n <= Len() && items_[n - 1].lGrey;
}

}  // namespace velmor
