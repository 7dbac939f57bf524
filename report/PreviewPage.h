#pragma once
// The page view of the print preview: shows one page image, scaled to a zoom factor or
// fitted to the view, on a pane with a frame and a shadow, and turns keys and clicks into
// zoom steps and page requests for its owner.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <array>
#include <functional>
#include <optional>

namespace velmor {

class TPrinter;
class TEnhMetaFile;

class TPreviewPage : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Fit modes of nFitInPage.
  static constexpr int kFitNone = 0, kFitWholePage = 1, kFitPageWidth = 2, kFitPageHeight = 3;

  // Reads the resolution and the unprintable offsets of oPrinter's current printer once;
  // without a printer (or one that answers zeros) 300 dpi and no offsets stay.
  explicit TPreviewPage(TPrinter* oPrinter, QWidget* parent = nullptr);

  TPrinter* oPrinter{nullptr};
  // Printer resolution in dots per inch (x, y).
  std::array<int, 2> aPrinterRes{300, 300};
  // Unprintable left and top margins in screen pixels at 100 % (96 pixels per inch).
  double nOffsetX100{0};
  double nOffsetY100{0};

  // The page image shown; not owned. SetEmf(nullptr) changes nothing.
  const TEnhMetaFile* oEmf() const { return emf_; }
  void SetEmf(const TEnhMetaFile* oEmf);

  bool lLandScape{false};  // the image is wider than high
  double nAspectRatio{1};  // shorter side / longer side of the image's frame
  double nEmfHorz100{0};   // page width in screen pixels at 100 %
  double nEmfVert100{0};   // page height in screen pixels at 100 %
  int nEmfLeft{0};         // page rectangle in the scrolled content, pixels
  int nEmfTop{0};
  int nEmfWidth{0};
  int nEmfHeight{0};
  int nOffsetX{0};  // unprintable margins at the current zoom
  int nOffsetY{0};
  QColor nClrPane;  // background around the page

  // Zoom in percent. Assigning leaves fit mode and lays the page out again.
  int nZoomFactor() const { return zoom_; }
  void SetZoomFactor(int nZoom);
  // kFitNone .. kFitPageHeight. Assigning lays the page out again.
  int nFitInPage() const { return fit_; }
  void SetFitInPage(int nFit);

  // Scroll offsets of the content: 0 or negative.
  int nClientLeft() const;
  int nClientTop() const;

  // Lays the page out; with a point (view coordinates) that point of the page moves to
  // the middle of the view as far as the scroll offsets allow.
  void SetEmfCoors(std::optional<QPoint> point = std::nullopt);
  // One zoom step (the factor comes from OnZoomIn/OnZoomOut when set), around the point.
  void ZoomIn(std::optional<QPoint> point = std::nullopt);
  void ZoomOut(std::optional<QPoint> point = std::nullopt);

  // The page rectangle on screen (view coordinates).
  QRect PageRect() const;

  // Events. A zoom handler answers the new zoom factor.
  std::function<int(TPreviewPage* oSender)> OnZoomIn;
  std::function<int(TPreviewPage* oSender)> OnZoomOut;
  std::function<void(TPreviewPage* oSender, int nZoom)> OnZoomChanged;
  std::function<void(TPreviewPage* oSender)> OnFirstPage;
  std::function<void(TPreviewPage* oSender)> OnPrevPage;
  std::function<void(TPreviewPage* oSender)> OnNextPage;
  std::function<void(TPreviewPage* oSender)> OnLastPage;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The point on the page in the layout in force, and that layout's page size.
  struct Anchor {
    double px{0};
    double py{0};
    int nOldWidth{0};
    int nOldHeight{0};
  };
  std::optional<Anchor> AnchorAt(std::optional<QPoint> point) const;
  void Layout(std::optional<Anchor> anchor);
  void ZoomStep(bool lIn, std::optional<QPoint> point);
  void SetVirtualSize(int nWidth, int nHeight);
  void SetClientOffsets(int nLeft, int nTop);
  void UpdateCursor(bool lShift);

  const TEnhMetaFile* emf_{nullptr};
  int zoom_{100};
  int fit_{kFitNone};
  bool laying_{false};
};

}  // namespace velmor
