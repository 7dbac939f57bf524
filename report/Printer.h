#pragma once
// The one output device of the program: the printers the printing service knows (CUPS,
// through Qt PrintSupport) plus the built-in "Arquivo PDF", which current printer is in
// use, print documents and pages with a drawing canvas on them, and, in preview mode, page
// images recorded in memory instead of being sent to a printer (report/EnhMetaFile.h).
//
// Units: sheet and margin sizes in tenths of a millimetre; device sizes in printer pixels;
// page-image frames in hundredths of a millimetre. Every canvas has its origin at the top
// left corner of the physical sheet, not of the printable area.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMarginsF>
#include <QtGlobal>

#include "report/EnhMetaFile.h"

class QPainter;
class QPrinter;
class QTemporaryFile;
class QWidget;

namespace velmor {

class TPrinter;

// Orientation codes of nOrientation.
inline constexpr int poPORTRAIT = 1;
inline constexpr int poLANDSCAPE = 2;
// Show modes of the preview window.
inline constexpr int smNORMAL = 1;
inline constexpr int smMAXIMIZE = 3;
inline constexpr int smMINIMIZE = 6;
// Paper codes of nPaperSizeType (the printing service's numbering); kPaperUser takes its
// size from nPaperWidth / nPaperLength.
inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperA5 = 11;
inline constexpr int kPaperUser = 256;

// The name of the always-present PDF printer.
inline constexpr const char* kPdfPrinterName = "Arquivo PDF";

// The page recorder of a preview document.
//
// A long document keeps only a window of its closed pages in memory (kHeldPages, the page
// shown among them); the others are written to a temporary file of the recorder's own and
// read back when they are asked for, so that a listing of any length costs the memory of a
// few pages. A document may also still be being laid out while it is previewed: a producer
// then adds pages on request (Produce), and PagesReady grows.
class TPreviewDC {
 public:
  // Closed pages held in memory at most, besides the one a view keeps (Keep).
  static constexpr int kHeldPages = 24;

  // The reference device is the current printer of oPrinter as it is set now.
  TPreviewDC(TPrinter* oPrinter, int nPrinterIndex);
  ~TPreviewDC();
  TPreviewDC(const TPreviewDC&) = delete;
  TPreviewDC& operator=(const TPreviewDC&) = delete;

  // Closes an open page, then records page n = count + 1 framed by the whole sheet of the
  // current printer in its current orientation. False when there is no device to record
  // for.
  bool StartPage();
  // Closes the open page; false when none is open.
  bool EndPage();
  // Rebuilds the open page (empty) with the current sheet; otherwise only the reference
  // device is read again.
  void Reset();
  // Closes an open page, ends a layout still going and destroys every image.
  void Destroy();

  // The recording surface of the open page; nullptr when no page is open.
  QPainter* hDC() const;
  // The open page's image; nullptr when no page is open.
  TEnhMetaFile* OpenPage() const;
  // Pages made, the open one included.
  int PageCount() const { return static_cast<int>(aEmf.size()); }
  // Closed pages: what a view may show.
  int PagesReady() const { return PageCount() - (onPage_ ? 1 : 0); }

  // Closed page n (1-based), read back when it is not held; while the layout still goes
  // on, a page not made yet is laid out first (synchronously). nullptr when there is no
  // such page. The pointer stays good until another page is asked for, or longer for the
  // page kept by Keep.
  TEnhMetaFile* Page(int n);
  // The page a view shows: it stays in memory whatever else is asked for; 0 keeps none.
  void Keep(int n) { kept_ = n; }
  // Closed pages held in memory now.
  int HeldPages() const;
  // Bytes the closed pages take: those held, and what was written to the file.
  qint64 nBytesKept() const;

  // --- A layout that goes on while the document is previewed --------------------------------
  // bMore(nUpTo) lays out a little more (at least one page when one is to come, and no
  // page beyond page nUpTo) and answers whether more is to come; bStop ends the layout at
  // once, keeping the pages made.
  void SetProducer(std::function<bool(int nUpTo)> bMore, std::function<void()> bStop);
  bool Producing() const { return static_cast<bool>(more_); }
  // One step of the layout, up to page nUpTo at most; false once it is over. Does nothing
  // when called while a step runs.
  bool Produce(int nUpTo = std::numeric_limits<int>::max());
  // Lays out the rest.
  void Complete();
  // Ends the layout now (a preview closed before it was over).
  void StopProducing();
  // Told after pages were added or the layout ended (the preview's bar follows it).
  std::function<void()> bPagesChanged;
  // Told once the preview window of these pages exists, before it is shown.
  std::function<void(QWidget* oWindow)> bWindowShown;
  // Told once, when the preview of pages still being laid out is on screen with page 1
  // (or has been shown for a while without being exposed), before the rest is laid out.
  std::function<void()> bOnScreen;

  TPrinter* oPrinter{nullptr};
  int nPrinterIndex{0};
  // The page images in page order; a page that is not held is empty here (Page reads it).
  std::vector<std::unique_ptr<TEnhMetaFile>> aEmf;

 private:
  std::unique_ptr<TEnhMetaFile> MakePage(int n);
  // Lets go of held pages beyond kHeldPages, furthest from page nNear first.
  void Trim(int nNear);
  bool Spill(int n);
  void Told();

  TDeviceGeometry reference_;
  bool onPage_{false};
  int kept_{0};
  std::vector<int> held_;  // closed pages in memory, by number
  // Where each page was written in spill_ ({offset, size}; size 0 when it was not).
  std::vector<std::pair<qint64, qint64>> written_;
  std::unique_ptr<QTemporaryFile> spill_;
  bool spillFailed_{false};
  std::function<bool(int)> more_;
  std::function<void()> stop_;
  bool inProduce_{false};
};

// The settings record of one printer (the printing service's device mode).
struct TPrinterSettings {
  int nOrientation{poPORTRAIT};
  int nPaperSizeType{kPaperA4};
  int nPaperLength{0};  // tenths of a millimetre; used with kPaperUser
  int nPaperWidth{0};
  int nCopies{1};
  int nDefaultBin{0};
  int nColor{1};         // 1 monochrome, 2 colour
  int nDuplex{1};        // 1 simplex, 2 long edge, 3 short edge
  int nPrintQuality{0};  // dots per inch when positive; 0 = the device's
  int nYResolution{0};   // dots per inch when positive
  bool lCollate{false};
};

// One print of recorded pages: which, on which printer, into which file.
struct TPrintJob {
  int nFrom{1};  // 1-based, inclusive
  int nTo{1};
  std::string cPrinterName;  // "" the current printer
  std::string cPdfFile;      // the output on "Arquivo PDF"; "" asks for one
};

class TPrinter {
 public:
  // A handler answering false keeps the preview window from opening.
  using PreviewEvent =
      std::function<bool(TPrinter* oSender, int nShowMode, bool lModal, QWidget* oParent)>;

  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The application-wide object: made and created (Create) on the first call; its
  // disposal is registered as a step of the program's exit.
  static TPrinter& Initialize();
  // Disposes of the application-wide object (its open document closed, its list released).
  static void Dispose();

  // Lists the printers (CUPS queues, then "Arquivo PDF"), makes the default printer
  // current (the PDF printer when CUPS has none) and finds nPDFPrinter.
  void Create();

  // --- The printers ----------------------------------------------------------------------------
  std::vector<std::string> aPrinterNames;
  std::string cPrinterName;  // "" when there is none
  std::string cPort;         // the queue's device address; "" for the PDF printer
  int nPDFPrinter{0};        // first name containing "PDF" in upper case; 0 none
  int nPrinterIndex() const { return printerIndex_; }
  // Makes printer n (1-based) current and resets an open document; outside the list the
  // current one stays.
  void SetPrinterIndex(int n);
  int nStatus{0};

  // --- Settings of the current printer (0 / false without one); assigning resets an open
  //     document -------------------------------------------------------------------------------
  int nOrientation() const;
  void SetOrientation(int n);
  int nPaperSizeType() const;
  void SetPaperSizeType(int n);
  int nPaperLength() const;
  void SetPaperLength(int n);
  int nPaperWidth() const;
  void SetPaperWidth(int n);
  int nCopies() const;
  void SetCopies(int n);
  int nDefaultBin() const;
  void SetDefaultBin(int n);
  int nColor() const;
  void SetColor(int n);
  int nDuplex() const;
  void SetDuplex(int n);
  int nPrintQuality() const;
  void SetPrintQuality(int n);
  bool lCollate() const;
  void SetCollate(bool l);

  // --- Documents -------------------------------------------------------------------------------
  std::string cJobTitle;
  QWidget* oWndOwner{nullptr};
  bool lPreview{false};
  bool lPreviewModal{true};
  int nPreviewShowMode{smNORMAL};
  int nPageNumber{0};
  bool lAborted{false};
  bool lOnPage() const { return onPage_; }
  // The recorder of the current or last preview document.
  TPreviewDC* oPreviewDC() const { return previewDC_.get(); }
  // Hands the recorder over (the preview window takes it).
  std::unique_ptr<TPreviewDC> TakePreviewDC() { return std::move(previewDC_); }

  bool StartDoc(const std::string& cTitle = "", QWidget* oOwner = nullptr);
  bool EndDoc();
  bool StartPage();
  bool EndPage();
  // Re-applies the current settings to an open document.
  void Reset();
  // A document is open.
  bool IsPrinting() const { return docOpen_; }
  // The painter of the open page (the recording surface in preview mode, the printer's in
  // print mode); nullptr when no page is open.
  QPainter* oCanvas() const;
  // Changes whenever the canvas is made anew (a page started, or remade by a reset): a new
  // canvas may sit at the address of the one it replaces, and starts with no font or pen.
  std::uint64_t nCanvasSerial() const { return canvasSerial_; }
  // The page image the open page records into (preview mode); nullptr otherwise. Drawing
  // added to it directly keeps its place among what the canvas draws.
  TEnhMetaFile* oPageImage() const;
  // The device the open document draws on (or the current printer's when none is open):
  // what the layout measures with.
  TDeviceGeometry Geometry() const;

  // --- Measures (zeros without a current printer) -------------------------------------------
  std::array<int, 2> PaperRes() const;           // printable, pixels
  std::array<int, 2> PaperSize() const;          // printable, whole mm × 10
  std::array<int, 2> PaperPhysicalSize() const;  // sheet, tenths of a millimetre
  int PaperWidth() const { return PaperPhysicalSize()[0]; }
  int PaperLength() const { return PaperPhysicalSize()[1]; }
  std::array<int, 2> PhysicalOffset() const;  // unprintable left and top, tenths of a mm
  std::array<int, 2> Resolution() const;      // dots per inch

  // --- Preview ---------------------------------------------------------------------------------
  // Opens the preview window over the recorder's pages; false without pages. bOnClose runs
  // when the window closes, before the pages are destroyed.
  bool Preview(int nShowMode = 0, std::optional<bool> lModal = std::nullopt,
               QWidget* oParent = nullptr, std::function<void()> bOnClose = {});
  PreviewEvent OnPreview;

  // --- Printing recorded pages -----------------------------------------------------------------
  // The pages of job on a printer: cPrinterName "" is the current one; another name is
  // current for this print only. Each page is printed with the orientation of its image and
  // fitted to the sheet. "Arquivo PDF" writes job.cPdfFile, or asks for a file name first
  // when that is "" (nothing is printed when the answer is ""). False when nothing was
  // printed.
  bool Print(TPreviewDC& oDC, const TPrintJob& job);
  // Pages nFrom..nTo of oDC on cPrinterName, as Print.
  bool PrintPages(TPreviewDC& oDC, int nFrom, int nTo, const std::string& cPrinterName = "");
  // The same on "Arquivo PDF" into cFile, without asking; false for an empty cFile.
  bool PrintPagesToPdf(TPreviewDC& oDC, int nFrom, int nTo, const std::string& cFile);

  // The settings record of printer n (1-based), read on first need; nullptr outside.
  TPrinterSettings* Settings(int n);
  const TPrinterSettings* CurrentSettings() const;

 private:
  friend class TPreviewDC;
  bool IsPdf(int n) const;
  void ReadSettings(int n) const;
  TDeviceGeometry GeometryOf(int n) const;
  void ConfigureQPrinter(QPrinter& oPrinter, int n, bool lLayoutOnly = false) const;
  template <class Fn>
  void ChangeSetting(Fn&& fn);
  // StartDoc's work: a document on the preview recorder (lToPreview) or on the current
  // printer; cPdfFile is the output on "Arquivo PDF" ("" asks for one).
  bool OpenDoc(const std::string& cTitle, QWidget* oOwner, bool lToPreview,
               const std::string& cPdfFile);

  int printerIndex_{0};
  mutable std::vector<std::unique_ptr<TPrinterSettings>> settings_;
  mutable std::vector<std::unique_ptr<QPrinter>> references_;
  mutable QMarginsF minimumMm_;  // unprintable strips of the printer last configured

  bool docOpen_{false};
  bool onPage_{false};
  std::unique_ptr<TPreviewDC> previewDC_;
  // The recorder the open preview document draws on: previewDC_, or the one the preview
  // window took while the layout goes on.
  TPreviewDC* docDC_{nullptr};
  std::unique_ptr<QPrinter> jobPrinter_;
  std::unique_ptr<QPainter> jobPainter_;
  int jobPages_{0};
  TDeviceGeometry jobGeometry_;
  bool docPreview_{false};  // the open document records pages
  std::uint64_t canvasSerial_{0};
};

// The application-wide printer object (made on first use).
TPrinter& Printer();

// The question for a PDF file name: answers the chosen path, "" to cancel. Without one, a
// file dialog asks.
using PdfFileNameAsker = std::function<std::string(const std::string& cSuggested)>;
void SetPdfFileNameAsker(PdfFileNameAsker fn);

// How many pages the layout of a previewed document may have made for now, between the
// window's events (a page asked for still is laid out); without one, all. Tests hold a
// layout at a page with it.
using PreviewLayoutGate = std::function<int()>;
void SetPreviewLayoutGate(PreviewLayoutGate fn);

// Places the preview control in the preview form over the recorder; the preview window
// shows empty without one.
using PreviewControlMaker = std::function<QWidget*(QWidget* oForm, TPreviewDC* oDC)>;
void SetPreviewControlMaker(PreviewControlMaker fn);

// The printers' positions in a list whose upper-case names contain "PDF": the first, 0
// when none.
int FindPdfPrinter(const std::vector<std::string>& aNames);

}  // namespace velmor
