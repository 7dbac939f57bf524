#pragma once
// What a page image holds, read back by replaying it on a recording paint device: every
// text drawn (with its baseline, width and the clip in force) and every line, in sheet
// pixels. Pixels can be rendered too, for what only ink shows (clipping).

#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <vector>

namespace velmor::testing {

struct DrawnText {
  QString text;
  QPointF baseline;
  double width{0};
  bool clipped{false};
  QRectF clip;
};

struct PageContents {
  std::vector<DrawnText> texts;
  std::vector<QLineF> lines;
  // The texts that equal text, in drawing order.
  std::vector<DrawnText> Find(const QString& text) const {
    std::vector<DrawnText> found;
    for (const DrawnText& t : texts)
      if (t.text == text) found.push_back(t);
    return found;
  }
};

class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(PageContents& out)
      : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawRects(const QRectF*, int) override {}
  // A recorded line comes back as a two-point polyline.
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
    if (mode != PolylineMode) return;
    const QTransform m = painter()->combinedTransform();
    for (int i = 1; i < n; ++i)
      out_.lines.push_back(m.map(QLineF(points[i - 1], points[i])));
  }
  Type type() const override { return QPaintEngine::User; }
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    DrawnText t;
    const QTransform m = painter()->combinedTransform();
    t.text = ti.text();
    t.baseline = m.map(p);
    t.width = ti.width() * m.m11();
    t.clipped = painter()->hasClipping();
    if (t.clipped) t.clip = m.mapRect(painter()->clipBoundingRect());
    out_.texts.push_back(t);
  }
  void drawLines(const QLineF* lines, int n) override {
    const QTransform m = painter()->combinedTransform();
    for (int i = 0; i < n; ++i)
      out_.lines.push_back(m.map(lines[i]));
  }

 private:
  PageContents& out_;
};

class RecordingDevice : public QPaintDevice {
 public:
  explicit RecordingDevice(PageContents& out) : engine_(out) {}
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight:
        return 100000;
      case PdmWidthMM:
      case PdmHeightMM:
        return 2000;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 1200;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  mutable RecordingEngine engine_;
};

inline PageContents ReadPage(const QPicture& picture) {
  PageContents out;
  RecordingDevice device(out);
  QPainter p(&device);
  // A picture plays scaled by the target's resolution over its own; undo that, so what
  // comes back is in the sheet pixels it was recorded in.
  p.scale(picture.logicalDpiX() / double(device.logicalDpiX()),
          picture.logicalDpiY() / double(device.logicalDpiY()));
  p.drawPicture(QPointF(0, 0), picture);
  p.end();
  return out;
}

// The pixels of area (sheet pixels) of the page, white where nothing is drawn.
inline QImage RenderArea(const QPicture& picture, const QRect& area) {
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(picture.logicalDpiX() / double(image.logicalDpiX()),
          picture.logicalDpiY() / double(image.logicalDpiY()));
  p.translate(-area.topLeft());
  p.drawPicture(QPointF(0, 0), picture);
  p.end();
  return image;
}

// The first and last columns of image that hold ink (-1, -1 for none).
inline std::pair<int, int> InkColumns(const QImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace velmor::testing
