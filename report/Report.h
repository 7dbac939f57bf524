#pragma once
// The report layout engine: a report definition (title, header and footer lines and a list
// of columns) and a dataset become printed pages on the printer object (report/Printer.h),
// in preview mode as page images that the preview window shows when the run ends.
//
// Units: positions and sizes are device pixels from the top left corner of the physical
// sheet (vertical positions grow downwards; rows are not rounded, the row pitch is in
// general a fraction of a pixel). Margins are tenths of a millimetre, converted once per
// run. Colours are 0x00BBGGRR (0 black, 16777215 white; white in a pane or banding property
// means nothing is filled). Alignment codes: 0 left, 6 centred, 2 right.
//
// Fonts are referred to by their 1-based position in the report's aFonts. "Arial" prints
// with Liberation Sans and "Courier New" with Liberation Mono (metric-compatible).
//
// Groups, totals, the summary mode and spreadsheet export keep their defaults, which switch
// them off; the engine does not draw them.

#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

class QLabel;
class QPainter;
class QPushButton;
class QWidget;

namespace velmor {

class TDataSet;
class TPrinter;
class TReport;

inline constexpr int kClrWhite = 16777215;
inline constexpr int taLEFT = 0;
inline constexpr int taRIGHT = 2;
inline constexpr int taCENTER = 6;
inline constexpr int rlNONE = 0;
inline constexpr int rlSINGLE = 1;
inline constexpr int rlDOUBLE = 3;
inline constexpr int rgNONE = 0;
inline constexpr int rgVERTICAL = 1;
inline constexpr int rgHORIZONTAL = 2;
inline constexpr int rgBOTH = 3;

// A font of the report: face name and size in points.
struct TRptFont {
  std::string cName{"Arial"};
  double nSize{10};
  bool lBold{false};
  bool lItalic{false};
};

// A block of one or more text lines printed at a fixed place of every page.
class TRptLine {
 public:
  using TextFn = std::function<std::string(TRptLine* oLine)>;
  // cText, nFont and nColor may be changed by the handler.
  using PrintLineEvent = std::function<void(TRptLine* oSender, int nLine, std::string& cText,
                                            int& nFont, int& nColor)>;

  // An absent or empty aLine becomes one empty text; an absent nAlign comes from the kind
  // code ("t" centred, anything else left). Lists already set are kept.
  TRptLine& Create(TReport* oReport, std::optional<std::vector<TextFn>> aLine = std::nullopt,
                   std::optional<int> nAlign = std::nullopt, const std::string& cKind = "");
  // Appends a text line (empty text, left, font 1 when not given).
  void AddLine(TextFn bText = {}, int nAlign = taLEFT);
  // Measures the block with its top left corner at (nCol, nRow).
  void Adjust(double nCol = 0, double nRow = 0);
  void Print(double nOffset = 0);
  // One text line yielding exactly the empty text: prints nothing and takes no height.
  bool IsEmpty();

  TReport* oReport{nullptr};
  std::vector<TextFn> aLine;
  std::vector<int> aAlignment;
  std::vector<int> aFonts;
  int nColor{0};
  Value Cargo;
  PrintLineEvent OnPrintLine;

  // Run-time data.
  double nHeight{0};
  double nWidth{0};
  std::vector<double> aRow;    // top of each text line
  std::vector<double> aWidth;  // width of each text
  double nCol{0};
};

// One column of the listing.
class TRptColumn {
 public:
  using DataFn = std::function<Value(TRptColumn* oColumn)>;
  // cText, nFont and nColor may be changed by the handler.
  using PrintDataEvent = std::function<void(TRptColumn* oSender, int nLine, std::string& cText,
                                            int& nFont, int& nColor, const Value& xValue)>;
  using PrintTitleEvent = std::function<void(TRptColumn* oSender, int nLine, std::string& cText,
                                             int& nFont, int& nColor)>;

  // Fills what is unset: one empty heading and data line, one empty picture; the pictures
  // padded with cTotalPict to one per data line.
  TRptColumn& Create(TReport* oReport = nullptr);
  // Measures the column (heights of "B", width of nCharSize letters "B" or of its content).
  void Adjust(int nOrder);
  void PrintTitle(double nRow = 0, int nLine = 1);
  void PrintData(double nRow = 0, int nLine = 1);

  TReport* oReport{nullptr};
  std::vector<DataFn> aData;
  std::vector<DataFn> aTitle;
  std::vector<std::string> aPicture;
  int nAlignment{taLEFT};
  int nDataFont{1};
  int nTitleFont{1};
  int nTotalFont{1};
  int nClrText{0};
  int nCharSize{0};  // width in letters "B"; 0 = from the content
  int nClrPane{kClrWhite};
  int nTitleClrText{0};
  int nTitleClrPane{kClrWhite};
  std::string cTotalPict;
  bool lTotal{false};
  Value Cargo;
  PrintDataEvent OnPrintData;
  PrintTitleEvent OnPrintTitle;

  // Run-time data.
  double nTotal{0};
  double nWidth{0};
  double nDataHeight{0};
  double nTitleHeight{0};
  Value xValue;  // the value of the current data line
  double nCol{0};
  int nOrder{0};
  int nCurLine{0};

 private:
  bool created_{false};
  std::string cellText_;  // reused for every data cell: no allocation per row
};

class TReport {
 public:
  using Event = std::function<void(TReport* oSender)>;
  using LineEvent = std::function<void(TReport* oSender, double nHeight)>;

  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // Sets oParent when given.
  TReport& New(QWidget* oParent = nullptr);
  // Empty header, title and footer lines where they are unset.
  TReport& Create();
  // Appends the column (a new one when none is given); the report owns it.
  TRptColumn* AddColumn(std::unique_ptr<TRptColumn> oColumn = nullptr);
  void DelColumn(int n);
  // Makes all pages. False without columns; otherwise true after the run. The report's
  // lines, columns and device fonts are released at the end: a report is good for one run.
  bool Run();

  // Stores the dataset; the walk then runs while it is not at Eof and advances by one
  // record. Clearing it puts the default walk back.
  void SetDataset(TDataSet* oDataset);
  TDataSet* oDataset() const { return dataset_; }

  // --- Steps of a run, open to event code --------------------------------------------------
  void Adjust();
  void StartPage();
  void EndPage(bool lNewPage = false);
  void NewPage() { EndPage(true); }
  double StartLine(std::optional<double> nHeight = std::nullopt);
  double EndLine(std::optional<double> nHeight = std::nullopt);
  void NewLine(std::optional<double> nHeight = std::nullopt);
  void BackLine(int n = 1);
  bool NeedNewPage(std::optional<double> nHeight = std::nullopt) const;
  int LinesLeft() const;
  bool Finished();
  void PrintTitles();
  void PrintTotals();
  void PrintHorzLine(int nStyle, bool lBefore = false, bool lAfter = true);
  void Skip(int n = 1);
  // A text in the cell of column nColumn at nRow, clipped to the cell.
  void PrintAtCol(int nColumn, const std::string& cText, std::optional<int> nAlign = std::nullopt,
                  std::optional<int> nFont = std::nullopt, std::optional<int> nColor = std::nullopt,
                  std::optional<double> nWidth = std::nullopt,
                  std::optional<double> nHeight = std::nullopt);
  int MaxDataLines() const;
  int MaxTitleLines() const;
  double MaxDataHeight(bool lAll = false) const;
  double MaxTitleHeight(bool lAll = false) const;

  // --- Canvas of the run (device pixels) -----------------------------------------------------
  // Selects font n of aFonts for measuring and drawing.
  void SelectFont(int n);
  double TextWidth(const std::string& cText);
  double TextHeight();
  // One line with its top at nRow: left from nCol, centred on nCol + INT(nWidth / 2), or
  // ending at nCol + nWidth. Not clipped.
  void TextOut(double nCol, double nRow, const std::string& cText, double nWidth, int nColor,
               int nAlign);
  // One line inside {left, top, right, bottom}, aligned horizontally, centred vertically
  // and clipped to the rectangle.
  void TextRect(const QRectF& rect, const std::string& cText, int nColor, int nAlign);
  void Line(double x1, double y1, double x2, double y2);
  void FillRect(const QRectF& rect, int nColor);
  // Tenths of a millimetre to device pixels, rounded.
  int ToPixelsX(double nTenths) const;
  int ToPixelsY(double nTenths) const;

  // --- Published properties ------------------------------------------------------------------
  QWidget* oParent{nullptr};
  TPrinter* oDevice{nullptr};  // the application-wide printer unless set
  std::unique_ptr<TRptLine> oTitle;
  std::unique_ptr<TRptLine> oHeader;
  std::unique_ptr<TRptLine> oFooter;
  double nPenWidth{1};  // nominal width of the rule pen (solid, black)
  std::vector<std::unique_ptr<TRptColumn>> aColumns;
  std::vector<TRptFont> aFonts;
  std::function<bool(TReport*)> bFor;
  std::function<bool(TReport*)> bWhile;
  std::function<void(TReport*, int)> bSkip;
  std::string cJobName{"Quintor Report"};
  std::string cPageTotal;
  std::string cGrandTotal;
  int nTitleUpLine{rlDOUBLE};
  int nTitleDnLine{rlDOUBLE};
  int nTotalLine{rlDOUBLE};
  int nGroupLine{rlSINGLE};
  int nGridStyle{rgNONE};
  int nTopMargin{100};
  int nBottomMargin{100};
  int nLeftMargin{0};
  int nPage{0};
  int nClrLined{kClrWhite};
  bool lSummary{false};
  bool lPreview{false};
  bool lPreviewModal() const { return previewModal_; }
  // True also sets lPreview.
  void SetPreviewModal(bool l);
  bool lPageTotal{true};
  bool lAutoLand{true};

  // --- Events --------------------------------------------------------------------------------
  Event OnStartPage, OnInit, OnPreChange, OnChange, OnChanged, OnEndPage, OnEnd, OnPostPage,
      OnPostEnd;
  LineEvent OnStartLine, OnEndLine;

  // --- Run-time data -------------------------------------------------------------------------
  double nSeparator{0};
  double nLineHeight{0};
  double nRow{0};
  double nWidth{0};
  int nGenPage{0};
  long long nCounter{0};
  bool lTotal{false};
  bool lCancel{false};
  QWidget* oForm{nullptr};  // the progress window while the pages are made
  QLabel* oLblPage{nullptr};
  QPushButton* oBtnStop{nullptr};
  double nTopRow{0};
  double nBottomRow{0};
  double nTopDataRow{0};
  double nBottomDataRow{0};
  double nTopTitleRow{0};
  double nBottomTitleRow{0};
  double nLeftCol{0};
  double nRightCol{0};
  int nPageLine{1};
  bool lFirstRow{true};
  bool lOrientChg{false};
  // Device geometry of the run.
  int nPhyHorzRes{0};
  int nPhyVertRes{0};
  int nHorzOffset{0};
  double nPenDeviceWidth{1};

 private:
  struct DeviceFont {
    QFont font;
    QFontMetricsF metrics{QFont()};
    // Advance of each Windows-1252 byte, and the widest of them: text in the program is
    // made of these bytes only, so length × widest bounds any text's width.
    std::array<double, 256> advance{};
    double widest{0};
  };
  // Width of a text in font f: summed from the byte advances where that is exact (digits
  // and number punctuation never kern or join), measured otherwise.
  double WidthOf(const DeviceFont& f, std::string_view cText);
  // cText in the reused drawing buffer.
  const QString& Unicode(std::string_view cText);
  void PrepareFonts();
  void BuildProgressWindow();
  void PrintRecords(int nLines, double nRowHeight, int nUntilPage, bool lStep);
  // Closes the last page and the device document, puts the dataset back and closes the
  // progress window; once per run.
  void FinishLayout();
  void CloseProgressWindow();
  // The progress window over the preview of a layout that goes on behind it.
  void ShowProgressInFront();
  QPainter* Canvas();
  void UsePen(int nKind, int nColor);

  // The steps that return at once when an event handler calls them again while they run.
  // One set for every report, not one per report: a handler that starts a page of another
  // report from inside a page start is turned away as well.
  struct RunningSteps {
    bool lStartPage{false};
    bool lStartLine{false};
    bool lEndLine{false};
    bool lSkip{false};
  };
  static RunningSteps runningSteps_;

  TDataSet* dataset_{nullptr};
  bool previewModal_{false};
  bool running_{false};
  bool inPostEnd_{false};
  QPointer<QObject> formGuard_;         // oForm while it exists
  bool layingOut_{false};               // pages are still being made
  std::function<void()> restoreState_;  // puts the dataset back, once
  std::vector<DeviceFont> fonts_;
  int currentFont_{0};
  // What the page painter has been given, to avoid repeating state changes per cell.
  QPainter* statePainter_{nullptr};
  std::uint64_t stateSerial_{0};
  int painterFont_{0};
  int painterPen_{-1};
  int painterColor_{-1};
  bool parentWasEnabled_{true};
  QString drawBuffer_;
  // Window messages are let through when a page has started and otherwise at most every
  // kMessageInterval milliseconds of the walk.
  bool messagesDue_{true};
  std::uint32_t lastMessages_{0};
};

}  // namespace velmor
