#pragma once
// A page image: what was drawn on one page of a preview document, kept in memory and played
// onto any painter (the preview's screen, a printer, a PDF file), stretched into a target
// rectangle. Its frame is the whole sheet it was made for.
//
// The report engine's own drawing (texts, rules, filled rectangles) is kept as plain
// records: it costs no text layout when recorded and exactly one when played. Anything else
// drawn on the page's painter (hNewDC) is kept as recordings of that painter; both kinds play
// in the order they were drawn.
//
// Units: positions in the reference device's pixels from the sheet's top left corner; the
// frame in hundredths of a millimetre.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QPainter;

namespace velmor {

// What a device of a printer measures with its current settings. Pixels from the sheet's
// corner; (0, 0) is the sheet's top left corner.
struct TDeviceGeometry {
  int nDpiX{0};
  int nDpiY{0};
  int nPhyWidth{0};  // whole sheet, pixels
  int nPhyHeight{0};
  int nHorzRes{0};  // printable area, pixels
  int nVertRes{0};
  int nOffsetX{0};  // unprintable strip at the left and top edges, pixels
  int nOffsetY{0};
  double nSheetWidthMm{0};  // whole sheet, millimetres
  double nSheetHeightMm{0};
  bool Valid() const { return nDpiX > 0 && nDpiY > 0 && nPhyWidth > 0 && nPhyHeight > 0; }
};

class TEnhMetaFile {
 public:
  TEnhMetaFile();
  ~TEnhMetaFile();
  TEnhMetaFile(const TEnhMetaFile&) = delete;
  TEnhMetaFile& operator=(const TEnhMetaFile&) = delete;

  // Starts recording over the given reference device with the frame {0, 0, nMmsW, nMmsH}
  // (hundredths of a millimetre) and the description: application title, a zero
  // character, cDescription and two zero characters. An earlier image is discarded.
  // Answers the recording surface (hNewDC).
  QPainter* Create(const TDeviceGeometry& oDevice, long long nMmsW, long long nMmsH,
                   const std::string& cDescription);
  // Ends recording and keeps the image; reads its header data.
  void Close();

  // The report engine's drawing while the image is recorded (ignored once it is closed).
  // While hNewDC is moved or clipped the drawing goes through it, and is placed so.
  // A line of Windows-1252 text with its baseline starting at at, in font nFont (0-65535)
  // of the report (font is what that number stands for), clipped to *clip when given.
  void AddText(const QPointF& at, std::string_view cText, int nFont, const QFont& font, QRgb nColor,
               const QRectF* clip = nullptr);
  // A solid line with flat ends, nPenWidth pixels wide.
  void AddLine(const QLineF& line, double nPenWidth, QRgb nColor);
  void AddFill(const QRectF& rect, QRgb nColor);

  // Draws the image stretched into rect (rect's units are those of oPainter).
  void Play(QPainter& oPainter, const QRectF& rect) const;
  void Paint(QPainter& oPainter, double nLeft, double nTop, double nRight, double nBottom) const {
    Play(oPainter, QRectF(nLeft, nTop, nRight - nLeft, nBottom - nTop));
  }

  // The whole image as one picture in sheet pixels, made on first need after Close.
  const QPicture& Picture() const;
  // The recording surface while the image is drawn; nullptr once closed.
  QPainter* hNewDC() const { return painter_.get(); }
  // The frame in device pixels (exact, not rounded).
  QSizeF FramePixels() const;

  // A closed image written to out, and read back from in (the image then is what was
  // written, closed); false when the device failed or what it holds is not such an image.
  // A long document keeps most of its pages this way outside memory.
  bool Save(QIODevice& out) const;
  bool Load(QIODevice& in);

  // Frame size in reference-device pixels: R(nMmsWidth × px / (mm × 100) + 1).
  int nWidth() const;
  int nHeight() const;

  std::string cName;  // not used: images live in memory only
  int nType{1};
  std::size_t nBytes{0};  // bytes of the recording
  int nVersion{0x10000};
  long long nRecords{0};
  // Application title, "\0", the given description, "\0\0".
  std::string cDescription;
  int nGdiWidth{0};  // bounds of what was drawn, pixels (texts do not count)
  int nGdiHeight{0};
  long long nMmsWidth{0};  // frame, hundredths of a millimetre
  long long nMmsHeight{0};
  std::array<int, 2> aDevicePixRes{0, 0};     // the reference device's sheet, pixels
  std::array<double, 2> aDeviceMmsRes{0, 0};  // the same sheet, millimetres

  class Device;  // the recording surface's device (EnhMetaFile.cpp)

 private:
  friend class Device;
  enum class Kind : std::uint8_t { kText, kLine, kFill, kPicture };
  // One thing drawn, in drawing order. Texts: their bytes in text_ from nAt, nLength long;
  // clip an index in clips_ or -1. Pictures: nAt is the index in pictures_.
  struct Record {
    Kind kind{Kind::kText};
    std::uint16_t nFont{0};
    std::int32_t nClip{-1};
    std::uint32_t nAt{0};
    std::uint32_t nLength{0};
    QRgb nColor{0};
    double nPenWidth{0};
    QLineF geometry;  // texts: the baseline origin in p1; fills: the rectangle's corners
  };

  // The painter of the recording of what hNewDC draws, opened with hNewDC's state when
  // needed; recordings are cut where the engine's drawing comes between.
  QPainter& PainterRecording();
  void CutPainterRecording();
  // hNewDC has a transformation or a clip of its own.
  bool CanvasMoved() const;
  void Bound(const QRectF& rect);

  std::vector<Record> records_;
  std::string text_;
  std::vector<QRectF> clips_;
  std::vector<QFont> fonts_;  // by the report's font number
  std::vector<std::unique_ptr<QPicture>> pictures_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<QPainter> painter_;    // hNewDC, on device_
  std::unique_ptr<QPainter> recording_;  // on pictures_.back() while open
  QRectF bounds_;
  mutable std::optional<QPicture> whole_;  // Picture()
};

}  // namespace velmor
