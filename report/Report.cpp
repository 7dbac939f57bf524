#include "report/Report.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/Picture.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "core/ToString.h"
#include "data/dataset/DataSet.h"
#include "platform/Application.h"
#include "platform/Centre.h"
#include "platform/Fonts.h"
#include "report/Printer.h"

namespace velmor {

namespace {

class ReentryGuard {
 public:
  explicit ReentryGuard(bool& flag) : flag_(flag), entered_(!flag) {
    if (entered_) flag_ = true;
  }
  ~ReentryGuard() {
    if (entered_) flag_ = false;
  }
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

// Puts the dataset back on its remembered record and filter when the pages are made, also
// when the run is left by a run-time error, so the grid never stays silenced on another
// record. Nothing else saves the dataset's state for a report.
class SavedDataSetState {
 public:
  explicit SavedDataSetState(TDataSet& oDataSet)
      : dataset_(oDataSet), saved_(oDataSet.SaveState(true)) {}
  ~SavedDataSetState() {
    if (saved_) dataset_.RestoreState(true);
  }
  SavedDataSetState(const SavedDataSetState&) = delete;
  SavedDataSetState& operator=(const SavedDataSetState&) = delete;

 private:
  TDataSet& dataset_;
  bool saved_;
};

QColor ColorOf(int nColor) {
  return QColor(nColor & 0xFF, (nColor >> 8) & 0xFF, (nColor >> 16) & 0xFF);
}

// A value as the cells print it with a picture (an empty picture: a text unchanged, an
// integer right-justified in its field without decimals), into cOut so that its buffer is
// reused from row to row.
void FormatCell(const Value& xValue, const std::string& cPicture, std::string& cOut) {
  if (xValue.IsNil()) {
    cOut.clear();
  } else if (!cPicture.empty()) {
    cOut = TRANSFORM(xValue, cPicture);
  } else if (xValue.IsText()) {
    cOut.assign(xValue.AsText());
  } else if (xValue.IsInteger() && Settings().lFixed) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), xValue.AsInteger()).ptr;
    const std::size_t len = static_cast<std::size_t>(end - digits);
    const std::size_t field =
        static_cast<std::size_t>(std::max(0, xValue.Width() + 2 * Settings().nDecimals + 2));
    cOut.assign(len >= field ? 0 : field - len, ' ');
    cOut.append(digits, len);
  } else {
    cOut = TRANSFORM(xValue, cPicture);
  }
}

std::string FormatCell(const Value& xValue, const std::string& cPicture) {
  std::string out;
  FormatCell(xValue, cPicture, out);
  return out;
}

// Characters whose advances simply add up: no kerning pairs and no ligatures among them.
bool AdditiveText(std::string_view cText) {
  for (char c : cText)
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-' || c == '+' ||
          c == '/' || c == ':'))
      return false;
  return true;
}

std::string TextOf(const TRptColumn::DataFn& fn, TRptColumn* column) {
  if (!fn) return std::string();
  const Value v = fn(column);
  return v.IsNil() ? std::string() : (v.IsText() ? v.Text() : TOSTRING(v));
}

// The printer picture of the progress window, drawn when the window is first polished
// (shown or grabbed): an at-once preview shows page 1 before it.
class PrinterPicture : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  bool event(QEvent* event) override {
    if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && pixmap().isNull())
      setPixmap(QIcon(QStringLiteral(":/velmor/icons/Printer.svg")).pixmap(32, 32));
    return QLabel::event(event);
  }
};

constexpr int kPenRule = 1;
constexpr int kPenText = 2;
constexpr double kScreenDpi = 96.0;
// Longest stretch of the walk without letting window messages through, milliseconds.
constexpr std::uint32_t kMessageInterval = 50;
// Longest step of a layout that goes on behind the preview, milliseconds, once it closed a
// page: the window's events wait no longer than this.
constexpr std::uint32_t kStepInterval = 20;

}  // namespace

// --- TRptLine ------------------------------------------------------------------------------------

TRptLine& TRptLine::Create(TReport* oRpt, std::optional<std::vector<TextFn>> aLines,
                           std::optional<int> nAlign, const std::string& cKind) {
  std::vector<TextFn> lines = aLines.value_or(std::vector<TextFn>{});
  if (lines.empty()) lines.push_back([](TRptLine*) { return std::string(); });
  const int align = nAlign.value_or(cKind == "t" ? taCENTER : taLEFT);
  oReport = oRpt;
  if (aLine.empty()) aLine = std::move(lines);
  if (aAlignment.empty()) aAlignment.assign(aLine.size(), align);
  if (aFonts.empty()) aFonts.assign(aLine.size(), 1);
  aAlignment.resize(aLine.size(), align);
  aFonts.resize(aLine.size(), 1);
  return *this;
}

void TRptLine::AddLine(TextFn bText, int nAlign) {
  if (!bText) bText = [](TRptLine*) { return std::string(); };
  aLine.push_back(std::move(bText));
  aAlignment.push_back(nAlign);
  aFonts.push_back(1);
}

bool TRptLine::IsEmpty() {
  // NOTE: the text is asked for, so a closure that yields text only on some pages still
  // takes its height on every page.
  return aLine.size() == 1 && (!aLine[0] || aLine[0](this).empty());
}

void TRptLine::Adjust(double nC, double nR) {
  aWidth.assign(aLine.size(), 0);
  aRow.assign(std::max<std::size_t>(aLine.size(), 1), nR);
  nCol = nC;
  nWidth = 0;
  nHeight = 0;
  if (aLine.empty() || IsEmpty()) return;
  double y = nR;
  for (std::size_t i = 0; i < aLine.size(); ++i) {
    aRow[i] = y;
    oReport->SelectFont(aFonts[i]);
    y += oReport->TextHeight();
    aWidth[i] = oReport->TextWidth(aLine[i] ? aLine[i](this) : std::string());
    nWidth = std::max(nWidth, aWidth[i]);
  }
  nHeight = y - nR;
}

void TRptLine::Print(double nOffset) {
  if (aLine.empty() || IsEmpty()) return;
  for (std::size_t i = 0; i < aLine.size(); ++i) {
    std::string text = aLine[i] ? aLine[i](this) : std::string();
    int font = aFonts[i];
    int color = nColor;
    if (OnPrintLine) OnPrintLine(this, static_cast<int>(i) + 1, text, font, color);
    oReport->SelectFont(font);
    const double W = oReport->nWidth;
    const double row = aRow[i] + nOffset;
    const std::size_t bar = text.find("||");
    if (bar == std::string::npos) {
      oReport->TextOut(nCol, row, text, W, color, aAlignment[i]);
    } else {
      oReport->TextOut(nCol, row, text.substr(0, bar), W, color, taLEFT);
      oReport->TextOut(nCol, row, text.substr(bar + 2), W, color, taRIGHT);
    }
  }
}

// --- TRptColumn ----------------------------------------------------------------------------------

TRptColumn& TRptColumn::Create(TReport* oRpt) {
  if (oRpt != nullptr) oReport = oRpt;
  if (aTitle.empty()) aTitle.push_back([](TRptColumn*) { return Value(""); });
  if (aData.empty()) aData.push_back([](TRptColumn*) { return Value(""); });
  if (aPicture.empty()) aPicture.push_back("");
  if (!created_ && cTotalPict.empty()) cTotalPict = aPicture.front();
  nTotal = 0;
  nCol = 0;
  nWidth = 0;
  nOrder = 0;
  while (aPicture.size() < aData.size())
    aPicture.push_back(cTotalPict);
  created_ = true;
  return *this;
}

void TRptColumn::Adjust(int nOrd) {
  oReport->SelectFont(nTitleFont);
  nTitleHeight = oReport->TextHeight();
  oReport->SelectFont(nDataFont);
  nDataHeight = oReport->TextHeight();
  std::size_t n = static_cast<std::size_t>(std::max(0, nCharSize));
  if (n == 0) {
    // NOTE: a failing closure ends the measuring with the length found so far.
    try {
      for (const DataFn& fn : aTitle)
        n = std::max(n, TextOf(fn, this).size());
      for (std::size_t i = 0; i < aData.size(); ++i) {
        const Value v = aData[i] ? aData[i](this) : Value();
        n = std::max(n, FormatCell(v, i < aPicture.size() ? aPicture[i] : "").size());
      }
    } catch (...) {
    }
  }
  nWidth = oReport->TextWidth(std::string(n, 'B'));
  nOrder = nOrd;
}

void TRptColumn::PrintTitle(double nRow, int nLine) {
  if (nLine < 1 || nLine > static_cast<int>(aTitle.size())) return;
  nCurLine = nLine;
  const QRectF rect(nCol, nRow, nWidth, nTitleHeight);
  std::string text = TextOf(aTitle[nLine - 1], this);
  int font = nTitleFont;
  int color = nTitleClrText;
  if (OnPrintTitle) OnPrintTitle(this, nLine, text, font, color);
  oReport->SelectFont(font);
  oReport->TextRect(rect, text, color, nAlignment);
}

void TRptColumn::PrintData(double nRow, int nLine) {
  if (nLine < 1 || nLine > static_cast<int>(aData.size())) return;
  if (nLine == 1) xValue = Value(0);
  Value value = aData[nLine - 1] ? aData[nLine - 1](this) : Value();
  if (value.IsNil()) value = Value("");
  if (oReport->lSummary) return;
  nCurLine = nLine;
  const QRectF rect(nCol, nRow, nWidth, nDataHeight);
  static const std::string kNoPicture;
  FormatCell(value, nLine <= static_cast<int>(aPicture.size()) ? aPicture[nLine - 1] : kNoPicture,
             cellText_);
  int font = nDataFont;
  int color = nClrText;
  if (OnPrintData) OnPrintData(this, nLine, cellText_, font, color, value);
  oReport->SelectFont(font);
  oReport->TextRect(rect, cellText_, color, nAlignment);
}

// --- TReport -------------------------------------------------------------------------------------

TReport::TReport() {
  bFor = [](TReport*) { return true; };
  bWhile = [](TReport*) { return false; };
}

TReport::~TReport() {
  CloseProgressWindow();
}

TReport& TReport::New(QWidget* oPar) {
  if (oPar != nullptr) oParent = oPar;
  return *this;
}

TReport& TReport::Create() {
  if (!oHeader) (oHeader = std::make_unique<TRptLine>())->Create(this, std::nullopt, {}, "h");
  if (!oTitle) (oTitle = std::make_unique<TRptLine>())->Create(this, std::nullopt, {}, "t");
  if (!oFooter) (oFooter = std::make_unique<TRptLine>())->Create(this, std::nullopt, {}, "f");
  return *this;
}

TRptColumn* TReport::AddColumn(std::unique_ptr<TRptColumn> oColumn) {
  if (!oColumn) oColumn = std::make_unique<TRptColumn>();
  oColumn->oReport = this;
  aColumns.push_back(std::move(oColumn));
  return aColumns.back().get();
}

void TReport::DelColumn(int n) {
  if (n >= 1 && n <= static_cast<int>(aColumns.size())) aColumns.erase(aColumns.begin() + n - 1);
}

void TReport::SetPreviewModal(bool l) {
  previewModal_ = l;
  if (l) lPreview = true;
}

void TReport::SetDataset(TDataSet* oDs) {
  dataset_ = oDs;
  if (oDs != nullptr) {
    bWhile = [oDs](TReport*) { return !oDs->Eof(); };
    bSkip = [oDs](TReport*, int) { oDs->Skip(); };
  } else {
    bWhile = [](TReport*) { return false; };
    bSkip = nullptr;
  }
}

// --- Canvas --------------------------------------------------------------------------------------

void TReport::PrepareFonts() {
  fonts_.clear();
  if (aFonts.empty()) aFonts.push_back(TRptFont{});
  const int dpi = oDevice->Geometry().nDpiY > 0 ? oDevice->Geometry().nDpiY : 300;
  for (const TRptFont& f : aFonts) {
    QFont font(DesktopFamily(f.cName));
    // Sized in device pixels: the page images and the printer share them exactly.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.nSize * dpi / 72.0))));
    font.setBold(f.lBold);
    font.setItalic(f.lItalic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    DeviceFont device{font, QFontMetricsF(font), {}, 0};
    for (std::size_t b = 0; b < device.advance.size(); ++b) {
      device.advance[b] = device.metrics.horizontalAdvance(
          QChar(static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(b)))));
      device.widest = std::max(device.widest, device.advance[b]);
    }
    fonts_.push_back(std::move(device));
  }
  currentFont_ = 1;
}

void TReport::SelectFont(int n) {
  if (n >= 1 && n <= static_cast<int>(fonts_.size())) currentFont_ = n;
}

double TReport::TextWidth(const std::string& cText) {
  if (fonts_.empty()) return 0;
  return WidthOf(fonts_[currentFont_ - 1], cText);
}

double TReport::TextHeight() {
  if (fonts_.empty()) return 0;
  return fonts_[currentFont_ - 1].metrics.height();
}

int TReport::ToPixelsX(double nTenths) const {
  const int dpi = oDevice->Geometry().nDpiX;
  return static_cast<int>(std::lround(nTenths * dpi / 254.0));
}

int TReport::ToPixelsY(double nTenths) const {
  const int dpi = oDevice->Geometry().nDpiY;
  return static_cast<int>(std::lround(nTenths * dpi / 254.0));
}

QPainter* TReport::Canvas() {
  QPainter* p = oDevice != nullptr ? oDevice->oCanvas() : nullptr;
  const std::uint64_t serial = oDevice != nullptr ? oDevice->nCanvasSerial() : 0;
  if (p != statePainter_ || serial != stateSerial_) {
    statePainter_ = p;
    stateSerial_ = serial;
    painterFont_ = 0;
    painterPen_ = -1;
    painterColor_ = -1;
  }
  return p;
}

void TReport::UsePen(int nKind, int nColor) {
  QPainter* p = statePainter_;
  if (p == nullptr || (painterPen_ == nKind && painterColor_ == nColor)) return;
  if (nKind == kPenRule) {
    p->setPen(QPen(ColorOf(nColor), nPenDeviceWidth, Qt::SolidLine, Qt::FlatCap));
  } else {
    p->setPen(ColorOf(nColor));
  }
  painterPen_ = nKind;
  painterColor_ = nColor;
}

void TReport::TextOut(double nC, double nR, const std::string& cText, double nW, int nColor,
                      int nAlign) {
  QPainter* p = Canvas();
  if (p == nullptr || fonts_.empty() || cText.empty()) return;
  const DeviceFont& f = fonts_[currentFont_ - 1];
  double x = nC;
  if (nAlign == taCENTER) {
    x = nC + std::floor(nW / 2) - WidthOf(f, cText) / 2;
  } else if (nAlign == taRIGHT) {
    x = nC + nW - WidthOf(f, cText);
  }
  const QPointF at(x, nR + f.metrics.ascent());
  if (TEnhMetaFile* page = oDevice->oPageImage()) {
    page->AddText(at, cText, currentFont_, f.font, ColorOf(nColor).rgb());
    return;
  }
  if (painterFont_ != currentFont_) {
    p->setFont(f.font);
    painterFont_ = currentFont_;
  }
  UsePen(kPenText, nColor);
  p->drawText(at, Unicode(cText));
}

double TReport::WidthOf(const DeviceFont& f, std::string_view cText) {
  if (AdditiveText(cText)) {
    double w = 0;
    for (char c : cText)
      w += f.advance[static_cast<unsigned char>(c)];
    return w;
  }
  return f.metrics.horizontalAdvance(Unicode(cText));
}

const QString& TReport::Unicode(std::string_view cText) {
  drawBuffer_.resize(static_cast<qsizetype>(cText.size()));
  QChar* out = drawBuffer_.data();
  for (char c : cText)
    *out++ = QChar(static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(c))));
  return drawBuffer_;
}

void TReport::TextRect(const QRectF& rect, const std::string& cText, int nColor, int nAlign) {
  QPainter* p = Canvas();
  if (p == nullptr || fonts_.empty()) return;
  // Blanks leave no ink: only the text between them is drawn, where it would have stood
  // in the whole text. A number's field of leading blanks thus costs nothing.
  const std::size_t first = cText.find_first_not_of(' ');
  if (first == std::string::npos) return;
  const std::size_t last = cText.find_last_not_of(' ');
  const std::string_view ink = std::string_view(cText).substr(first, last - first + 1);
  const DeviceFont& f = fonts_[currentFont_ - 1];
  const double blank = f.advance[static_cast<unsigned char>(' ')];
  const double lead = static_cast<double>(first) * blank;
  const double trail = static_cast<double>(cText.size() - 1 - last) * blank;
  // A left-aligned text is measured only when it could reach past its cell.
  const bool surelyFits = nAlign != taCENTER && nAlign != taRIGHT &&
                          lead + static_cast<double>(ink.size()) * f.widest <= rect.width() + 0.01;
  const double w = surelyFits ? 0 : WidthOf(f, ink);
  double x = rect.left() + lead;
  if (nAlign == taCENTER) {
    x = rect.left() + (rect.width() - (lead + w + trail)) / 2 + lead;
  } else if (nAlign == taRIGHT) {
    x = rect.right() - trail - w;
  }
  const double y = rect.top() + (rect.height() - f.metrics.height()) / 2 + f.metrics.ascent();
  // NOTE: only ink that would leave the cell is clipped; a clip per cell would make every
  // page image several times larger for nothing.
  const bool clip = (!surelyFits && (x < rect.left() - 0.01 || x + w > rect.right() + 0.01)) ||
                    f.metrics.height() > rect.height() + 0.01;
  if (TEnhMetaFile* page = oDevice->oPageImage()) {
    page->AddText(QPointF(x, y), ink, currentFont_, f.font, ColorOf(nColor).rgb(),
                  clip ? &rect : nullptr);
    return;
  }
  if (painterFont_ != currentFont_) {
    p->setFont(f.font);
    painterFont_ = currentFont_;
  }
  UsePen(kPenText, nColor);
  if (clip) {
    p->save();
    p->setClipRect(rect, Qt::IntersectClip);
  }
  p->drawText(QPointF(x, y), Unicode(ink));
  if (clip) {
    p->restore();
    // restore() puts the pen and font back as they were saved, which is what we track.
  }
}

void TReport::Line(double x1, double y1, double x2, double y2) {
  QPainter* p = Canvas();
  if (p == nullptr) return;
  if (TEnhMetaFile* page = oDevice->oPageImage()) {
    page->AddLine(QLineF(x1, y1, x2, y2), nPenDeviceWidth, ColorOf(0).rgb());
    return;
  }
  UsePen(kPenRule, 0);
  p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TReport::FillRect(const QRectF& rect, int nColor) {
  QPainter* p = Canvas();
  if (p == nullptr) return;
  if (TEnhMetaFile* page = oDevice->oPageImage()) {
    page->AddFill(rect, ColorOf(nColor).rgb());
    return;
  }
  p->fillRect(rect, ColorOf(nColor));
}

// --- Geometry ------------------------------------------------------------------------------------

int TReport::MaxDataLines() const {
  int n = 0;
  for (const auto& c : aColumns)
    n = std::max(n, static_cast<int>(c->aData.size()));
  return n;
}

int TReport::MaxTitleLines() const {
  int n = 0;
  for (const auto& c : aColumns)
    n = std::max(n, static_cast<int>(c->aTitle.size()));
  return n;
}

double TReport::MaxDataHeight(bool lAll) const {
  double h = 0;
  for (const auto& c : aColumns)
    h = std::max(h, c->nDataHeight * (lAll ? static_cast<double>(c->aData.size()) : 1.0));
  return std::max(h, nLineHeight);
}

double TReport::MaxTitleHeight(bool lAll) const {
  double h = 0;
  for (const auto& c : aColumns)
    h = std::max(h, c->nTitleHeight * (lAll ? static_cast<double>(c->aTitle.size()) : 1.0));
  return h;
}

void TReport::Adjust() {
  SelectFont(1);
  const double w = TextWidth("B");
  const double h = TextHeight();
  if (nSeparator == 0) nSeparator = w;
  if (nLineHeight == 0) nLineHeight = h * 1.2;

  oHeader->Adjust();
  oFooter->Adjust();
  oTitle->Adjust();
  for (std::size_t i = 0; i < aColumns.size(); ++i)
    aColumns[i]->Adjust(static_cast<int>(i) + 1);
  lTotal = std::any_of(aColumns.begin(), aColumns.end(), [](const auto& c) { return c->lTotal; });

  nWidth = 0;
  for (const auto& c : aColumns)
    nWidth += c->nWidth;
  nWidth += (static_cast<double>(aColumns.size()) - 1) * nSeparator;
  nWidth = std::max({nWidth, oTitle->nWidth, oHeader->nWidth, oFooter->nWidth});

  if (nWidth > oDevice->PaperRes()[0] && oDevice->nOrientation() == poPORTRAIT && lAutoLand) {
    oDevice->EndDoc();
    oDevice->SetOrientation(poLANDSCAPE);
    lOrientChg = true;
    oDevice->StartDoc();
  }
  if (nWidth > oDevice->PaperRes()[0]) LOGDEBUG("Alert: Report width greater than page width");

  const TDeviceGeometry g = oDevice->Geometry();
  nPhyHorzRes = g.nPhyWidth;
  nPhyVertRes = g.nPhyHeight;
  nHorzOffset = g.nOffsetX;
  nPenDeviceWidth = nPenWidth * g.nDpiX / kScreenDpi;

  const double top = ToPixelsY(std::max(nTopMargin, 10));
  const double left = ToPixelsX(std::max(nLeftMargin, 10));
  const double L = std::max(std::floor((nPhyHorzRes - nWidth) / 2),
                            std::max(left, static_cast<double>(nHorzOffset)));
  const double T = top;
  const double B = ToPixelsY(nBottomMargin);

  nLeftCol = L;
  double x = L;
  for (const auto& c : aColumns) {
    c->nCol = x;
    x += c->nWidth + nSeparator;
  }
  nRightCol = x - nSeparator;

  oHeader->Adjust(L, T);
  oTitle->Adjust(L, oHeader->nHeight + T);
  oFooter->Adjust(L, nPhyVertRes - oFooter->nHeight - B);
  // Measuring again placed the lines; their heights do not change with the place.
  nTopRow = oHeader->nHeight + oTitle->nHeight + T + nLineHeight;
  nBottomRow = oFooter->aRow.front();
  nTopTitleRow =
      nTopRow + std::floor(nLineHeight / 6) + (nTitleUpLine == rlDOUBLE ? 2 * nPenWidth : 0);
  nBottomTitleRow = nTopTitleRow + MaxTitleLines() * MaxTitleHeight();
  if (lTotal) {
    double dh = 0;
    for (const auto& c : aColumns)
      dh = std::max(dh, c->nDataHeight);
    nBottomRow -= dh + nLineHeight;
  }
}

TReport::RunningSteps TReport::runningSteps_;

// --- Pages and rows ------------------------------------------------------------------------------

void TReport::StartPage() {
  ReentryGuard guard(runningSteps_.lStartPage);
  if (!guard.Entered()) return;
  oDevice->StartPage();
  messagesDue_ = true;
  ++nGenPage;
  if (oLblPage != nullptr) oLblPage->setText(QString::number(nGenPage));
  ++nPage;
  nPageLine = 1;
  if (OnStartPage) OnStartPage(this);
  oHeader->Print();
  oTitle->Print();
  for (const auto& c : aColumns)
    if (c->nTitleClrPane != kClrWhite)
      FillRect(QRectF(c->nCol, nTopTitleRow, c->nWidth, nBottomTitleRow - nTopTitleRow),
               c->nTitleClrPane);
  PrintTitles();
  lFirstRow = true;
  for (const auto& c : aColumns)
    if (c->nClrPane != kClrWhite)
      FillRect(QRectF(c->nCol, nTopDataRow, c->nWidth, nBottomRow - nTopDataRow), c->nClrPane);
}

void TReport::PrintTitles() {
  nRow = nTopRow;
  PrintHorzLine(nTitleUpLine);
  const int lines = MaxTitleLines();
  const double height = MaxTitleHeight();
  for (int line = 1; line <= lines; ++line) {
    for (const auto& c : aColumns)
      c->PrintTitle(nRow, line);
    nRow += height;
  }
  PrintHorzLine(nTitleDnLine, true);
  nTopDataRow = nRow;
}

void TReport::PrintHorzLine(int nStyle, bool lBefore, bool lAfter) {
  const double step = std::floor(nLineHeight / 6);
  const double gap = 2 * nPenWidth;
  if (lBefore) nRow += step;
  if (nStyle == rlNONE) return;
  const int passes = nStyle == rlDOUBLE ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const double y = nRow + pass * gap;
    if (nGridStyle >= rgVERTICAL) {
      Line(nLeftCol - nSeparator / 2, y, nRightCol + nSeparator / 2, y);
    } else {
      // One segment per column: the rule is broken in the gaps between the columns.
      for (const auto& c : aColumns)
        Line(c->nCol, y, c->nCol + c->nWidth, y);
    }
  }
  if (lAfter) {
    nRow += step + (nStyle == rlDOUBLE ? gap : 0);
  } else if (nStyle == rlDOUBLE) {
    nRow += gap;
  }
}

double TReport::StartLine(std::optional<double> nHeight) {
  ReentryGuard guard(runningSteps_.lStartLine);
  if (!guard.Entered()) return nRow;
  const double h = nHeight.value_or(nLineHeight);
  if (h + nRow >= nBottomRow) EndPage();
  if (OnStartLine) OnStartLine(this, h);
  if (nClrLined != kClrWhite && !lSummary && nPageLine % 2 == 1) {
    const double d = nGridStyle > rgVERTICAL ? nSeparator / 2 : 0;
    FillRect(QRectF(nLeftCol - d, nRow, nRightCol - nLeftCol + 2 * d, h), nClrLined);
  }
  return nRow;
}

double TReport::EndLine(std::optional<double> nHeight) {
  ReentryGuard guard(runningSteps_.lEndLine);
  if (!guard.Entered()) return nRow;
  const double h = nHeight.value_or(nLineHeight);
  if (OnEndLine) OnEndLine(this, h);
  nRow += h;
  ++nPageLine;
  lFirstRow = false;
  if (nRow + nLineHeight >= nBottomRow) EndPage();
  return nRow;
}

void TReport::NewLine(std::optional<double> nHeight) {
  StartLine(nHeight);
  if (!lFirstRow) EndLine(nHeight);
}

void TReport::BackLine(int n) {
  nRow -= n * nLineHeight;
}

bool TReport::NeedNewPage(std::optional<double> nHeight) const {
  return nRow + nHeight.value_or(nLineHeight) >= nBottomRow;
}

int TReport::LinesLeft() const {
  if (nLineHeight <= 0) return 0;
  return static_cast<int>(std::floor((nBottomRow - nRow) / nLineHeight));
}

bool TReport::Finished() {
  return lCancel || !(bWhile && bWhile(this));
}

void TReport::PrintTotals() {
  nBottomDataRow = nRow;
}

void TReport::EndPage(bool lNewPage) {
  if (inPostEnd_) {
    // Asked for by an end-of-report handler: only a fresh device page.
    oDevice->EndPage();
    oDevice->StartPage();
    return;
  }
  for (const auto& c : aColumns)
    if (c->nClrPane != kClrWhite)
      FillRect(QRectF(c->nCol, nRow, c->nWidth, nBottomRow - nRow), kClrWhite);
  if (OnEndPage) OnEndPage(this);
  const bool last = Finished() && !lNewPage;
  if (last && OnEnd) OnEnd(this);
  PrintTotals();
  oFooter->Print();
  if (OnPostPage) OnPostPage(this);
  if (last && OnPostEnd) {
    inPostEnd_ = true;
    OnPostEnd(this);
    inPostEnd_ = false;
  }
  oDevice->EndPage();
  if (!Finished() || lNewPage) StartPage();
}

void TReport::Skip(int n) {
  ReentryGuard guard(runningSteps_.lSkip);
  if (!guard.Entered()) return;
  if (bSkip) bSkip(this, n);
}

void TReport::PrintAtCol(int nColumn, const std::string& cText, std::optional<int> nAlign,
                         std::optional<int> nFont, std::optional<int> nColor,
                         std::optional<double> nW, std::optional<double> nH) {
  if (nColumn < 1 || nColumn > static_cast<int>(aColumns.size())) return;
  const TRptColumn& c = *aColumns[nColumn - 1];
  SelectFont(nFont.value_or(c.nDataFont));
  TextRect(QRectF(c.nCol, nRow, nW.value_or(c.nWidth), nH.value_or(c.nDataHeight)), cText,
           nColor.value_or(c.nClrText), nAlign.value_or(c.nAlignment));
}

// --- The run -------------------------------------------------------------------------------------

void TReport::BuildProgressWindow() {
  auto* form = new QDialog(oParent);
  form->setWindowTitle(ToUnicode(AppTitle()));
  form->setFixedSize(354, 156);
  form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* button = new QPushButton(ToUnicode(MsgText(32906)), form);
  button->setGeometry(128, 84, 98, 25);
  QObject::connect(button, &QPushButton::clicked, form, [this] { lCancel = true; });
  auto* group = new QGroupBox(ToUnicode(MsgText(32905)), form);
  group->setGeometry(8, 8, 330, 66);
  auto* picture = new PrinterPicture(group);
  picture->setGeometry(12, 20, 34, 38);
  auto* jobLabel = new QLabel(ToUnicode(MsgText(32907) + ":"), group);
  jobLabel->setGeometry(60, 20, 88, 14);
  auto* pageLabel = new QLabel(ToUnicode(MsgText(32908) + ":"), group);
  pageLabel->setGeometry(60, 36, 88, 14);
  auto* job = new QLabel(ToUnicode(cJobName), group);
  job->setGeometry(150, 20, 176, 14);
  oLblPage = new QLabel(QString::number(nGenPage), group);
  oLblPage->setGeometry(150, 36, 176, 14);
  CentreOnScreen(form);
  oForm = form;
  formGuard_ = form;
  oBtnStop = button;
}

void TReport::ShowProgressInFront() {
  if (oForm == nullptr || !formGuard_) return;
  CentreOnScreen(oForm);
  // In front of the preview, which keeps the keyboard for paging (a platform that
  // activates every window it shows gives it back).
  oForm->setAttribute(Qt::WA_ShowWithoutActivating);
  oForm->show();
  oForm->raise();
  QWidget* preview = oForm->parentWidget();
  if (preview != nullptr && preview->isVisible()) preview->activateWindow();
}

void TReport::CloseProgressWindow() {
  if (oForm == nullptr) return;
  // The preview window it was moved into may have taken it along already.
  if (formGuard_) delete oForm;
  formGuard_ = nullptr;
  oForm = nullptr;
  oLblPage = nullptr;
  oBtnStop = nullptr;
  if (oParent != nullptr) oParent->setEnabled(parentWasEnabled_);
}

// Prints the records from the current one on, nLines lines of nRowHeight each, while the
// report's conditions hold and the stop button was not pressed; with nUntilPage, only until
// that page has been started. A step of a layout that goes on behind the preview (lStep)
// lets no window messages through, since it runs between them, and ends once a page was
// closed and kStepInterval has passed.
void TReport::PrintRecords(int nLines, double nRowHeight, int nUntilPage, bool lStep) {
  const std::uint32_t started = TickCount();
  const int firstPage = nGenPage;
  while (!lCancel && bWhile && bWhile(this)) {
    // This is how the stop button and repainting are served: at the first record of each
    // page, so the page label shows every page, and otherwise on a time basis, since
    // letting messages through costs more than printing a record.
    const std::uint32_t now = TickCount();
    if (lStep) {
      if (nGenPage > firstPage && now - started >= kStepInterval) return;
    } else if (messagesDue_ || now - lastMessages_ >= kMessageInterval) {
      // The stop button is served from here on: its window shows first.
      if (oForm != nullptr && !oForm->isVisible()) oForm->show();
      ProcessPendingMessages();
      messagesDue_ = false;
      lastMessages_ = TickCount();
    }
    if (bFor && !bFor(this)) {
      Skip(1);
      continue;
    }
    if (OnPreChange) OnPreChange(this);
    for (int line = 1; line <= nLines; ++line) {
      StartLine(nRowHeight);
      for (auto& c : aColumns)
        c->PrintData(nRow, line);
      EndLine(nRowHeight);
    }
    if (OnChange) OnChange(this);
    if (nGridStyle > rgVERTICAL && !lFirstRow) PrintHorzLine(rlSINGLE, true);
    Skip(1);
    ++nCounter;
    if (OnChanged) OnChanged(this);
    if (nUntilPage > 0 && nGenPage >= nUntilPage) return;
  }
}

void TReport::FinishLayout() {
  if (!layingOut_) return;
  layingOut_ = false;
  EndPage();
  oDevice->EndDoc();
  if (restoreState_) {
    std::function<void()> restore = std::move(restoreState_);
    restoreState_ = nullptr;
    restore();
  }
  CloseProgressWindow();
}

bool TReport::Run() {
  if (running_) return false;
  if (oParent == nullptr) oParent = QApplication::activeWindow();
  if (aColumns.empty()) return false;
  if (oDevice == nullptr) oDevice = &Printer();
  Create();
  running_ = true;

  const bool wasBusy = Application().lBusy();
  Application().SetBusy(true);
  oDevice->lPreview = lPreview;
  oDevice->cJobTitle = cJobName;
  oDevice->StartDoc();
  PrepareFonts();
  std::optional<SavedDataSetState> state;
  if (dataset_ != nullptr) {
    state.emplace(*dataset_);
    dataset_->GoTop();
  }
  restoreState_ = [&state] { state.reset(); };
  for (auto& c : aColumns)
    c->Create();
  Adjust();

  // A modal preview opens as soon as page 1 is made; the rest is laid out while it shows
  // (the window lets the walk go on between its events), the progress window and its stop
  // button in front of it.
  TPreviewDC* pages = oDevice->oPreviewDC();
  const bool atOnce = lPreview && previewModal_ && pages != nullptr;

  parentWasEnabled_ = oParent == nullptr || oParent->isEnabled();
  if (oParent != nullptr) oParent->setEnabled(false);
  BuildProgressWindow();
  Application().SetBusy(wasBusy);
  // The preview follows page 1 at once: showing and painting the progress window first
  // would hold page 1 back. It shows in front of the preview once that is on screen, or
  // as soon as a slow page 1 lets the window messages through.
  if (!atOnce) oForm->show();

  const int lines = MaxDataLines();
  const double rowHeight = MaxDataHeight();
  layingOut_ = true;
  StartPage();
  if (OnInit) OnInit(this);
  if (atOnce) {
    // Before the preview only a slow page 1 lets the window messages through.
    messagesDue_ = false;
    lastMessages_ = TickCount();
  }
  PrintRecords(lines, rowHeight, atOnce ? 2 : 0, false);
  std::exception_ptr failure;
  QPointer<QWidget> window;
  if (atOnce && !Finished()) {
    pages->SetProducer(
        [this, lines, rowHeight, &failure, &window](int nUpTo) {
          try {
            // Page nUpTo is closed once page nUpTo + 1 has started.
            const int until = nUpTo < std::numeric_limits<int>::max() ? nUpTo + 1 : 0;
            PrintRecords(lines, rowHeight, until, true);
            if (!Finished()) return true;
          } catch (...) {
            // The error handler has had its say; the run ends as it would have without the
            // preview, once the window is closed.
            failure = std::current_exception();
            lCancel = true;
            if (window) window->close();
          }
          FinishLayout();
          return false;
        },
        [this] {
          lCancel = true;
          FinishLayout();
        });
    pages->bWindowShown = [this, &window](QWidget* oWindow) {
      window = oWindow;
      if (oForm == nullptr) return;
      // The preview is modal: only a window of its own can still be clicked.
      const bool shown = oForm->isVisible();
      const Qt::WindowFlags flags = oForm->windowFlags();
      oForm->setParent(oWindow, flags);
      // Shown already for a slow page 1, it stays up; otherwise it comes once page 1 is.
      if (shown) ShowProgressInFront();
    };
    pages->bOnScreen = [this] { ShowProgressInFront(); };
  } else {
    FinishLayout();
    ProcessPendingMessages();
  }

  TPrinter* device = oDevice;
  const bool changed = lOrientChg;
  if (lPreview) {
    device->Preview(0, previewModal_, nullptr, [device, changed] {
      if (changed) device->SetOrientation(poPORTRAIT);
    });
  } else if (changed) {
    device->SetOrientation(poPORTRAIT);
  }
  // The window closing ended the layout; a layout that no window took is ended here (its
  // recorder was neither stopped nor destroyed, so it is still there).
  if (layingOut_) {
    pages->SetProducer({}, {});
    pages->bWindowShown = nullptr;
    pages->bOnScreen = nullptr;
    lCancel = true;
    FinishLayout();
  }
  restoreState_ = nullptr;
  fonts_.clear();
  aFonts.clear();
  statePainter_ = nullptr;
  oTitle.reset();
  oHeader.reset();
  oFooter.reset();
  aColumns.clear();
  running_ = false;
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace velmor
