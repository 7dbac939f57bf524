#pragma once
// The print preview: the tool area (paging, PDF, print with its menu, exit, the zoom list)
// over the page view, for the page images of one preview document.

#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace velmor {

class TPreviewDC;
class TPreviewPage;
class TPrinter;

class TPreviewControl : public QWidget {
  Q_OBJECT

 public:
  // Entries of the zoom list (1-based, as nZoomIndex counts them).
  static constexpr int kZoomPresets[] = {500, 200, 150, 100, 50, 25, 10};
  static constexpr int kZoomPresetCount = 7;
  static constexpr int kZoomPageWidth = 8, kZoomPageHeight = 9, kZoomWholePage = 10;

  // Builds the tool area and the page view over oPreviewDC's pages (not owned: the
  // preview window's closing destroys them after this control). Opens on page 1 at 100 %.
  explicit TPreviewControl(TPreviewDC* oPreviewDC, QWidget* parent = nullptr);
  ~TPreviewControl() override;

  TPreviewDC* oPreviewDC{nullptr};

  // The current page, 1-based. Requests outside 1 .. PageCount() are ignored, except that
  // while the document is still laid out a page beyond it is shown once it is made.
  int nPage() const { return page_; }
  void SetPage(int n);
  // The last page; while the document is still laid out, once the layout is over.
  void SetLastPage();
  // The pages made so far.
  int PageCount() const;
  // The document is still being laid out: PageCount grows.
  bool lLayingOut() const;

  // The selected entry of the zoom list, 1-based; assigning selects it and applies it.
  int nZoomIndex() const;
  void SetZoomIndex(int n);

  // Applies the selected zoom entry to the page view.
  void SetZoom();
  // Zoom steps asked by the page view; each answers the new factor.
  int ZoomIn();
  int ZoomOut();
  // Band text and the enabled state of the paging buttons.
  void UpdateBar();

  // Prints from the recorded pages. No mode: all pages on the current printer; n > 0: page
  // n; 0: the range asked by GetRange; -999: the pages and printer chosen in the print
  // dialog (that printer stays current); any other -k: all pages on printer k for this
  // print only.
  static constexpr int kPrintDialog = -999;
  void Print(std::optional<int> nMode = std::nullopt);
  // Asks first and last page; nothing when cancelled.
  std::optional<std::pair<int, int>> GetRange();
  // All pages on the PDF printer found at start-up.
  void GenPDF();

  // The tool area.
  QWidget* oRebar{nullptr};
  QLabel* oRebarBand{nullptr};  // first band's text: "Página %1 de %2"
  QToolBar* oToolBar{nullptr};
  QWidget* oBevel{nullptr};  // holder of the zoom list
  QComboBox* oCombo{nullptr};
  QMenu* oPrnMenu{nullptr};
  TPreviewPage* oPreviewPage{nullptr};

  // The buttons, nullptr for the PDF button when there is no PDF printer.
  QAction* oBtnFirst{nullptr};
  QAction* oBtnPrev{nullptr};
  QAction* oBtnNext{nullptr};
  QAction* oBtnLast{nullptr};
  QAction* oBtnPdf{nullptr};
  QAction* oBtnPrint{nullptr};
  QAction* oBtnExit{nullptr};

  // The system beep of a refused print range; tests replace it.
  std::function<void()> bBeep;

 private:
  void BuildToolArea(TPrinter& printer);
  void ShowPage();
  // A page asked for ahead of the layout (nPage, or the last when lLast); 0 and false ask
  // for none. The wait cursor shows while one is asked for.
  void Wait(int nPage, bool lLast);
  void PagesChanged();

  int page_{1};
  int wanted_{0};
  bool wantLast_{false};
  bool waiting_{false};
  bool busyBefore_{false};
};

// Makes every preview window of the printer object show a TPreviewControl (the program's
// start-up calls it once).
void InstallPreviewControl();

}  // namespace velmor
