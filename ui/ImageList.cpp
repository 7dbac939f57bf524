#include "ui/ImageList.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <memory>
#include <utility>

namespace velmor {

namespace {
QString IconPath(std::string_view cName) {
  return QStringLiteral(":/velmor/icons/") + QString::fromLatin1(cName.data(), cName.size()) +
         QStringLiteral(".svg");
}

// The named icon drawn into size pixels; lGrey: in light greys, as on a disabled button.
QPixmap Render(const QString& cPath, const QSize& size, bool lGrey) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(cPath);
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
  return QPixmap::fromImage(image);
}

// The device pixel ratio of what painter paints on.
qreal RatioOf(const QPainter* painter) {
  const QPaintDevice* device = painter->device();
  return device != nullptr ? device->devicePixelRatio() : 1.0;
}

// NOTE: an icon is drawn from its picture only when it is first shown, at the size in
// pixels it is shown at, and kept: drawing every picture of every list at two pixel ratios
// while the window was built cost the start-up a third of its time, for pictures most of
// which (the hot and disabled buttons', the other ratio's) are rarely or never shown.
class PictureEngine final : public QIconEngine {
 public:
  PictureEngine(QString cPath, QSize size, bool lGrey)
      : picture_(std::make_shared<Picture>(Picture{std::move(cPath), size, lGrey, {}})) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = RatioOf(painter);
    QPixmap pixmap = this->pixmap(rect.size() * ratio, mode, state);
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (size.isEmpty()) return {};
    for (const QPixmap& made : picture_->aMade) {
      if (made.size() == size) return made;
    }
    QPixmap made = Render(picture_->cPath, size, picture_->lGrey);
    picture_->aMade.push_back(made);
    return made;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {picture_->size, picture_->size * 2};
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("velmor-picture"); }
  QIconEngine* clone() const override { return new PictureEngine(*this); }

 private:
  // Shared by the copies of one icon.
  struct Picture {
    QString cPath;
    QSize size;
    bool lGrey;
    QList<QPixmap> aMade;
  };
  std::shared_ptr<Picture> picture_;
};

// An icon whose normal, hot and disabled pictures come from three icons, each asked only
// when its mode is shown. A mode without its icon is drawn as the style draws it from the
// normal picture.
class ModesEngine final : public QIconEngine {
 public:
  ModesEngine(QIcon oNormal, QIcon oActive, QIcon oDisabled)
      : normal_(std::move(oNormal)), active_(std::move(oActive)), disabled_(std::move(oDisabled)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = RatioOf(painter);
    QPixmap pixmap = this->pixmap(rect.size() * ratio, mode, state);
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State state) override {
    return normal_.actualSize(size, QIcon::Normal, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QIcon* from = mode == QIcon::Active && !active_.isNull()       ? &active_
                        : mode == QIcon::Disabled && !disabled_.isNull() ? &disabled_
                                                                         : &normal_;
    const QPixmap pixmap = from->pixmap(size, 1.0, QIcon::Normal, state);
    if (from != &normal_ || mode == QIcon::Normal || mode == QIcon::Selected) return pixmap;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State state) override {
    return normal_.availableSizes(QIcon::Normal, state);
  }
  bool isNull() override { return normal_.isNull(); }
  QString key() const override { return QStringLiteral("velmor-modes"); }
  QIconEngine* clone() const override { return new ModesEngine(*this); }

 private:
  QIcon normal_, active_, disabled_;
};
}  // namespace

void TImageList::Add(std::string_view cName, bool lGrey) {
  items_.push_back(Item{std::string(cName), lGrey,
                        QIcon(new PictureEngine(IconPath(cName), QSize(nWidth, nHeight), lGrey))});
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

QIcon ModeIcon(const QIcon& oNormal, const QIcon& oActive, const QIcon& oDisabled) {
  return QIcon(new ModesEngine(oNormal, oActive, oDisabled));
}

}  // namespace velmor
