#include "report/EnhMetaFile.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "core/AppTitle.h"
#include "core/Cp1252.h"

namespace velmor {

namespace {

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

// The resolution of a picture recording, which a picture's texts and fonts are measured in.
int PictureDpiX() {
  static const int dpi = QPicture().logicalDpiX();
  return dpi;
}
int PictureDpiY() {
  static const int dpi = QPicture().logicalDpiY();
  return dpi;
}

// Windows-1252 bytes as the text a painter draws, into out (its buffer reused).
void ToText(std::string_view cBytes, QString& out) {
  out.resize(static_cast<qsizetype>(cBytes.size()));
  QChar* at = out.data();
  for (char c : cBytes)
    *at++ = QChar(static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(c))));
}

// Draws a picture recorded in sheet pixels onto oPainter's current coordinates.
void PlayPicture(QPainter& oPainter, const QPicture& picture) {
  oPainter.save();
  // NOTE: a picture plays scaled by the target's resolution over its own (a printer's
  // 1200 dpi over the screen's 96); the page is in device pixels already, so undo that.
  if (const QPaintDevice* device = oPainter.device()) {
    if (device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
      oPainter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                     double(picture.logicalDpiY()) / device->logicalDpiY());
  }
  oPainter.drawPicture(QPointF(0, 0), picture);
  oPainter.restore();
}

}  // namespace

// --- The recording surface -----------------------------------------------------------------------

// A paint device whose engine hands every drawing call to a picture recording of the page,
// with the state of the painter that made it. It measures like a picture, so fonts given in
// points come out as they always did.
class TEnhMetaFile::Device : public QPaintDevice {
 public:
  explicit Device(TEnhMetaFile& oPage) : engine_(oPage) {}
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    const int w = std::max(1, engine_.page_.aDevicePixRes[0]);
    const int h = std::max(1, engine_.page_.aDevicePixRes[1]);
    switch (m) {
      case PdmWidth:
        return w;
      case PdmHeight:
        return h;
      case PdmWidthMM:
        return Round(w * 25.4 / PictureDpiX());
      case PdmHeightMM:
        return Round(h * 25.4 / PictureDpiY());
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return PictureDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return PictureDpiY();
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TEnhMetaFile& oPage) : QPaintEngine(AllFeatures), page_(oPage) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override {
      page_.CutPainterRecording();
      return true;
    }
    Type type() const override { return User; }

    // State reaches an open recording at once; a recording opened later starts from the
    // painter's whole state.
    void updateState(const QPaintEngineState& s) override {
      if (!page_.recording_) return;
      QPainter& r = *page_.recording_;
      const QPaintEngine::DirtyFlags f = s.state();
      if (f & DirtyPen) r.setPen(s.pen());
      if (f & DirtyBrush) r.setBrush(s.brush());
      if (f & DirtyBrushOrigin) r.setBrushOrigin(s.brushOrigin());
      if (f & DirtyFont) r.setFont(s.font());
      if (f & DirtyBackground) r.setBackground(s.backgroundBrush());
      if (f & DirtyBackgroundMode) r.setBackgroundMode(s.backgroundMode());
      if (f & DirtyHints) {
        r.setRenderHints(r.renderHints(), false);
        r.setRenderHints(s.renderHints(), true);
      }
      if (f & DirtyCompositionMode) r.setCompositionMode(s.compositionMode());
      if (f & DirtyOpacity) r.setOpacity(s.opacity());
      if (f & (DirtyTransform | DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        SyncPlacement(r, *painter());
    }

    // The painter's transformation and clip, as the clip stands now.
    static void SyncPlacement(QPainter& r, const QPainter& from) {
      r.setWorldTransform(from.combinedTransform());
      if (from.hasClipping()) {
        r.setClipPath(from.clipPath(), Qt::ReplaceClip);
      } else {
        r.setClipping(false);
      }
    }
    static void SyncAll(QPainter& r, const QPainter& from) {
      r.setPen(from.pen());
      r.setBrush(from.brush());
      r.setBrushOrigin(from.brushOrigin());
      r.setFont(from.font());
      r.setBackground(from.background());
      r.setBackgroundMode(from.backgroundMode());
      r.setRenderHints(r.renderHints(), false);
      r.setRenderHints(from.renderHints(), true);
      r.setCompositionMode(from.compositionMode());
      r.setOpacity(from.opacity());
      SyncPlacement(r, from);
    }

    QPainter& Rec() {
      const bool fresh = !page_.recording_;
      QPainter& r = page_.PainterRecording();
      if (fresh && painter() != nullptr) SyncAll(r, *painter());
      return r;
    }

    void drawRects(const QRect* rects, int n) override { Rec().drawRects(rects, n); }
    void drawRects(const QRectF* rects, int n) override { Rec().drawRects(rects, n); }
    void drawLines(const QLine* lines, int n) override { Rec().drawLines(lines, n); }
    void drawLines(const QLineF* lines, int n) override { Rec().drawLines(lines, n); }
    void drawEllipse(const QRectF& r) override { Rec().drawEllipse(r); }
    void drawEllipse(const QRect& r) override { Rec().drawEllipse(r); }
    void drawPath(const QPainterPath& path) override { Rec().drawPath(path); }
    void drawPoints(const QPointF* points, int n) override { Rec().drawPoints(points, n); }
    void drawPoints(const QPoint* points, int n) override { Rec().drawPoints(points, n); }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
      QPainter& r = Rec();
      switch (mode) {
        case PolylineMode:
          r.drawPolyline(points, n);
          break;
        case ConvexMode:
          r.drawConvexPolygon(points, n);
          break;
        case OddEvenMode:
          r.drawPolygon(points, n, Qt::OddEvenFill);
          break;
        case WindingMode:
          r.drawPolygon(points, n, Qt::WindingFill);
          break;
      }
    }
    void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override {
      QPolygonF polygon;
      polygon.reserve(n);
      for (int i = 0; i < n; ++i)
        polygon.append(QPointF(points[i]));
      drawPolygon(polygon.constData(), n, mode);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
      Rec().drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override {
      Rec().drawTiledPixmap(r, pm, p);
    }
    void drawImage(const QRectF& r, const QImage& img, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override {
      Rec().drawImage(r, img, sr, flags);
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override {
      QPainter& r = Rec();
      r.setFont(ti.font());
      r.drawText(p, ti.text());
    }

    TEnhMetaFile& page_;
  };
  mutable Engine engine_;
};

// --- The page image ------------------------------------------------------------------------------

TEnhMetaFile::TEnhMetaFile() = default;

TEnhMetaFile::~TEnhMetaFile() {
  if (painter_) painter_->end();
  CutPainterRecording();
}

QPainter* TEnhMetaFile::Create(const TDeviceGeometry& oDevice, long long nMmsW, long long nMmsH,
                               const std::string& cDesc) {
  if (painter_) painter_->end();
  painter_.reset();
  CutPainterRecording();
  records_.clear();
  text_.clear();
  clips_.clear();
  fonts_.clear();
  pictures_.clear();
  bounds_ = QRectF();
  whole_.reset();
  nMmsWidth = nMmsW;
  nMmsHeight = nMmsH;
  aDevicePixRes = {oDevice.nPhyWidth, oDevice.nPhyHeight};
  aDeviceMmsRes = {oDevice.nSheetWidthMm, oDevice.nSheetHeightMm};
  cDescription = AppTitle();
  cDescription.push_back('\0');
  cDescription += cDesc;
  cDescription.append(2, '\0');
  nBytes = 0;
  nRecords = 0;
  nGdiWidth = nGdiHeight = 0;
  if (!device_) device_ = std::make_unique<Device>(*this);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(device_.get())) {
    painter_.reset();
    return nullptr;
  }
  return painter_.get();
}

void TEnhMetaFile::Close() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  CutPainterRecording();
  // A document may hold many thousands of pages: each keeps only what it needs.
  records_.shrink_to_fit();
  text_.shrink_to_fit();
  clips_.shrink_to_fit();
  nRecords = static_cast<long long>(records_.size());
  nBytes = records_.size() * sizeof(Record) + text_.size() + clips_.size() * sizeof(QRectF);
  for (const auto& picture : pictures_) {
    nBytes += picture->size();
    const QRect drawn = picture->boundingRect();
    // A single straight line has bounds without height; it still counts.
    if (drawn.width() > 0 || drawn.height() > 0) Bound(QRectF(drawn));
  }
  const bool drawn = bounds_.width() > 0 || bounds_.height() > 0;
  nGdiWidth = drawn ? std::max(0, Round(bounds_.right())) : 0;
  nGdiHeight = drawn ? std::max(0, Round(bounds_.bottom())) : 0;
}

void TEnhMetaFile::Bound(const QRectF& rect) {
  const QRectF r = rect.normalized();
  if (bounds_.width() <= 0 && bounds_.height() <= 0) {
    bounds_ = r;
    return;
  }
  bounds_.setLeft(std::min(bounds_.left(), r.left()));
  bounds_.setTop(std::min(bounds_.top(), r.top()));
  bounds_.setRight(std::max(bounds_.right(), r.right()));
  bounds_.setBottom(std::max(bounds_.bottom(), r.bottom()));
}

QPainter& TEnhMetaFile::PainterRecording() {
  if (!recording_) {
    pictures_.push_back(std::make_unique<QPicture>());
    recording_ = std::make_unique<QPainter>(pictures_.back().get());
    Record record;
    record.kind = Kind::kPicture;
    record.nAt = static_cast<std::uint32_t>(pictures_.size() - 1);
    records_.push_back(record);
  }
  return *recording_;
}

void TEnhMetaFile::CutPainterRecording() {
  if (!recording_) return;
  recording_->end();
  recording_.reset();
}

bool TEnhMetaFile::CanvasMoved() const {
  return painter_->hasClipping() || !painter_->combinedTransform().isIdentity();
}

void TEnhMetaFile::AddText(const QPointF& at, std::string_view cText, int nFont, const QFont& font,
                           QRgb nColor, const QRectF* clip) {
  if (!painter_ || cText.empty() || nFont < 0 || nFont > 0xFFFF) return;
  if (CanvasMoved()) {
    // What the canvas was moved or clipped to applies to the engine's drawing too.
    QString text;
    ToText(cText, text);
    painter_->setFont(font);
    painter_->setPen(QColor(nColor));
    if (clip != nullptr) {
      painter_->save();
      painter_->setClipRect(*clip, Qt::IntersectClip);
    }
    painter_->drawText(at, text);
    if (clip != nullptr) painter_->restore();
    return;
  }
  CutPainterRecording();
  const auto slot = static_cast<std::size_t>(nFont);
  if (fonts_.size() <= slot) fonts_.resize(slot + 1);
  fonts_[slot] = font;
  Record record;
  record.kind = Kind::kText;
  record.nFont = static_cast<std::uint16_t>(nFont);
  record.nAt = static_cast<std::uint32_t>(text_.size());
  record.nLength = static_cast<std::uint32_t>(cText.size());
  record.nColor = nColor;
  record.geometry.setP1(at);
  if (clip != nullptr) {
    record.nClip = static_cast<std::int32_t>(clips_.size());
    clips_.push_back(*clip);
  }
  text_.append(cText);
  records_.push_back(record);
}

void TEnhMetaFile::AddLine(const QLineF& line, double nPenWidth, QRgb nColor) {
  if (!painter_) return;
  if (CanvasMoved()) {
    painter_->setPen(QPen(QColor(nColor), nPenWidth, Qt::SolidLine, Qt::FlatCap));
    painter_->drawLine(line);
    return;
  }
  CutPainterRecording();
  Record record;
  record.kind = Kind::kLine;
  record.nColor = nColor;
  record.nPenWidth = nPenWidth;
  record.geometry = line;
  records_.push_back(record);
  // As a picture bounds a line: its ends, widened by half the whole pixels of the pen.
  const double half = std::floor(nPenWidth) / 2;
  Bound(QRectF(line.p1(), line.p2()).normalized().adjusted(-half, -half, half, half));
}

void TEnhMetaFile::AddFill(const QRectF& rect, QRgb nColor) {
  if (!painter_) return;
  if (CanvasMoved()) {
    painter_->fillRect(rect, QColor(nColor));
    return;
  }
  CutPainterRecording();
  Record record;
  record.kind = Kind::kFill;
  record.nColor = nColor;
  record.geometry = QLineF(rect.topLeft(), rect.bottomRight());
  records_.push_back(record);
  Bound(rect);
}

QSizeF TEnhMetaFile::FramePixels() const {
  if (aDeviceMmsRes[0] <= 0 || aDeviceMmsRes[1] <= 0) return {};
  return {nMmsWidth * aDevicePixRes[0] / (aDeviceMmsRes[0] * 100.0),
          nMmsHeight * aDevicePixRes[1] / (aDeviceMmsRes[1] * 100.0)};
}

int TEnhMetaFile::nWidth() const {
  if (aDeviceMmsRes[0] <= 0) return 0;
  return Round(nMmsWidth * aDevicePixRes[0] / (aDeviceMmsRes[0] * 100.0) + 1);
}

int TEnhMetaFile::nHeight() const {
  if (aDeviceMmsRes[1] <= 0) return 0;
  return Round(nMmsHeight * aDevicePixRes[1] / (aDeviceMmsRes[1] * 100.0) + 1);
}

void TEnhMetaFile::Play(QPainter& oPainter, const QRectF& rect) const {
  const QSizeF frame = FramePixels();
  if (frame.isEmpty() || rect.isEmpty()) return;
  oPainter.save();
  oPainter.translate(rect.topLeft());
  oPainter.scale(rect.width() / frame.width(), rect.height() / frame.height());
  // The pen and font given last, so that a run of texts alike sets them once.
  enum class Pen { kNone, kText, kRule };
  Pen pen = Pen::kNone;
  QRgb penColor = 0;
  double penWidth = 0;
  int font = -1;
  QString unicode;
  for (const Record& r : records_) {
    switch (r.kind) {
      case Kind::kText: {
        if (font != r.nFont) {
          oPainter.setFont(fonts_[r.nFont]);
          font = r.nFont;
        }
        if (pen != Pen::kText || penColor != r.nColor) {
          oPainter.setPen(QColor(r.nColor));
          pen = Pen::kText;
          penColor = r.nColor;
        }
        ToText(std::string_view(text_).substr(r.nAt, r.nLength), unicode);
        if (r.nClip >= 0) {
          // restore() puts the pen and font back as they were, which is what is tracked.
          oPainter.save();
          oPainter.setClipRect(clips_[static_cast<std::size_t>(r.nClip)], Qt::IntersectClip);
          oPainter.drawText(r.geometry.p1(), unicode);
          oPainter.restore();
        } else {
          oPainter.drawText(r.geometry.p1(), unicode);
        }
        break;
      }
      case Kind::kLine:
        if (pen != Pen::kRule || penColor != r.nColor || penWidth != r.nPenWidth) {
          oPainter.setPen(QPen(QColor(r.nColor), r.nPenWidth, Qt::SolidLine, Qt::FlatCap));
          pen = Pen::kRule;
          penColor = r.nColor;
          penWidth = r.nPenWidth;
        }
        oPainter.drawLine(r.geometry);
        break;
      case Kind::kFill:
        oPainter.fillRect(QRectF(r.geometry.p1(), r.geometry.p2()), QColor(r.nColor));
        break;
      case Kind::kPicture:
        PlayPicture(oPainter, *pictures_[r.nAt]);
        break;
    }
  }
  oPainter.restore();
}

// --- Kept outside memory -------------------------------------------------------------------------

namespace {

constexpr quint32 kImageTag = 0x56454d46;  // what Load expects first
constexpr quint32 kImageVersion = 1;

template <typename T>
void WriteArray(QDataStream& out, const std::vector<T>& items) {
  static_assert(std::is_trivially_copyable_v<T>);
  out << static_cast<quint64>(items.size());
  if (!items.empty())
    out.writeRawData(reinterpret_cast<const char*>(items.data()),
                     static_cast<int>(items.size() * sizeof(T)));
}

template <typename T>
bool ReadArray(QDataStream& in, std::vector<T>& items, quint64 nLimit) {
  quint64 n = 0;
  in >> n;
  if (in.status() != QDataStream::Ok || n > nLimit) return false;
  items.resize(static_cast<std::size_t>(n));
  if (n == 0) return true;
  const auto bytes = static_cast<int>(n * sizeof(T));
  return in.readRawData(reinterpret_cast<char*>(items.data()), bytes) == bytes;
}

// No page holds more than this many records or bytes of text: a larger count is not a page.
constexpr quint64 kMostItems = 1u << 26;

}  // namespace

bool TEnhMetaFile::Save(QIODevice& device) const {
  if (painter_) return false;
  static_assert(std::is_trivially_copyable_v<Record>);
  QDataStream out(&device);
  out.setVersion(QDataStream::Qt_6_4);
  out << kImageTag << kImageVersion;
  out << static_cast<qint64>(nMmsWidth) << static_cast<qint64>(nMmsHeight)
      << static_cast<qint32>(aDevicePixRes[0]) << static_cast<qint32>(aDevicePixRes[1])
      << aDeviceMmsRes[0] << aDeviceMmsRes[1] << static_cast<quint64>(nBytes)
      << static_cast<qint64>(nRecords) << static_cast<qint32>(nGdiWidth)
      << static_cast<qint32>(nGdiHeight) << bounds_;
  out << QByteArray(cDescription.data(), static_cast<qsizetype>(cDescription.size()));
  WriteArray(out, records_);
  out << QByteArray(text_.data(), static_cast<qsizetype>(text_.size()));
  WriteArray(out, clips_);
  out << static_cast<quint32>(fonts_.size());
  for (const QFont& font : fonts_)
    out << font;
  out << static_cast<quint32>(pictures_.size());
  for (const auto& picture : pictures_)
    out << QByteArray(picture->data(), static_cast<qsizetype>(picture->size()));
  return out.status() == QDataStream::Ok;
}

bool TEnhMetaFile::Load(QIODevice& device) {
  if (painter_) painter_->end();
  painter_.reset();
  CutPainterRecording();
  whole_.reset();
  QDataStream in(&device);
  in.setVersion(QDataStream::Qt_6_4);
  quint32 tag = 0, version = 0;
  in >> tag >> version;
  if (tag != kImageTag || version != kImageVersion) return false;
  qint64 mmsW = 0, mmsH = 0, records = 0;
  qint32 pixW = 0, pixH = 0, gdiW = 0, gdiH = 0;
  quint64 bytes = 0;
  in >> mmsW >> mmsH >> pixW >> pixH >> aDeviceMmsRes[0] >> aDeviceMmsRes[1] >> bytes >> records >>
      gdiW >> gdiH >> bounds_;
  nMmsWidth = mmsW;
  nMmsHeight = mmsH;
  aDevicePixRes = {pixW, pixH};
  nBytes = static_cast<std::size_t>(bytes);
  nRecords = records;
  nGdiWidth = gdiW;
  nGdiHeight = gdiH;
  QByteArray text;
  in >> text;
  cDescription.assign(text.constData(), static_cast<std::size_t>(text.size()));
  if (!ReadArray(in, records_, kMostItems)) return false;
  in >> text;
  text_.assign(text.constData(), static_cast<std::size_t>(text.size()));
  if (!ReadArray(in, clips_, kMostItems)) return false;
  quint32 nFonts = 0;
  in >> nFonts;
  if (in.status() != QDataStream::Ok || nFonts > 0x10000) return false;
  fonts_.assign(nFonts, QFont());
  for (QFont& font : fonts_)
    in >> font;
  quint32 nPictures = 0;
  in >> nPictures;
  if (in.status() != QDataStream::Ok || nPictures > kMostItems) return false;
  pictures_.clear();
  for (quint32 i = 0; i < nPictures; ++i) {
    QByteArray data;
    in >> data;
    auto picture = std::make_unique<QPicture>();
    picture->setData(data.constData(), static_cast<uint>(data.size()));
    pictures_.push_back(std::move(picture));
  }
  if (in.status() != QDataStream::Ok) return false;
  // What the records point at must be there: a text within the text, a clip and a font
  // that exist, a picture that was read.
  for (const Record& r : records_) {
    const bool ok = r.kind == Kind::kText
                        ? (static_cast<std::size_t>(r.nAt) + r.nLength <= text_.size() &&
                           r.nFont < fonts_.size() &&
                           (r.nClip < 0 || static_cast<std::size_t>(r.nClip) < clips_.size()))
                        : (r.kind != Kind::kPicture || r.nAt < pictures_.size());
    if (!ok) return false;
  }
  return true;
}

const QPicture& TEnhMetaFile::Picture() const {
  if (painter_) {
    static const QPicture kNothingYet;
    return kNothingYet;
  }
  if (!whole_) {
    whole_.emplace();
    QPainter p(&*whole_);
    Play(p, QRectF(QPointF(0, 0), FramePixels()));
  }
  return *whole_;
}

}  // namespace velmor
