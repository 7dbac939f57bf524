#include "report/Printer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Quit.h"
#include "platform/Application.h"
#include "platform/Centre.h"
#include "platform/DesktopServices.h"

namespace velmor {

namespace {

PdfFileNameAsker& PdfAsker() {
  static PdfFileNameAsker asker;
  return asker;
}

// Longest wait of a layout behind the preview for the window to be on screen, milliseconds.
constexpr qint64 kFirstPaintWait = 250;

PreviewLayoutGate& LayoutGate() {
  static PreviewLayoutGate gate;
  return gate;
}

PreviewControlMaker& ControlMaker() {
  static PreviewControlMaker maker;
  return maker;
}

std::unique_ptr<TPrinter>& AppPrinter() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}

std::string AskPdfFileName(const std::string& cSuggested) {
  if (PdfAsker()) return PdfAsker()(cSuggested);
  const QString name = QFileDialog::getSaveFileName(
      nullptr, ToUnicode(AppTitle()), ToUnicode(cSuggested), QStringLiteral("PDF (*.pdf)"));
  return name.isEmpty() ? std::string() : FromUnicode(name);
}

struct PaperCode {
  int nCode;
  QPageSize::PageSizeId id;
};
constexpr PaperCode kPapers[] = {
    {kPaperLetter, QPageSize::Letter}, {kPaperLegal, QPageSize::Legal}, {kPaperA3, QPageSize::A3},
    {kPaperA4, QPageSize::A4},         {kPaperA5, QPageSize::A5},
};

QPageSize PageSizeOf(const TPrinterSettings& s) {
  for (const PaperCode& p : kPapers)
    if (p.nCode == s.nPaperSizeType) return QPageSize(p.id);
  if (s.nPaperSizeType == kPaperUser && s.nPaperWidth > 0 && s.nPaperLength > 0)
    return QPageSize(QSizeF(s.nPaperWidth / 10.0, s.nPaperLength / 10.0), QPageSize::Millimeter);
  return QPageSize(QPageSize::A4);
}

int PaperCodeOf(const QPageSize& size) {
  for (const PaperCode& p : kPapers)
    if (p.id == size.id()) return p.nCode;
  return kPaperUser;
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

void SetPdfFileNameAsker(PdfFileNameAsker fn) {
  PdfAsker() = std::move(fn);
}

void SetPreviewLayoutGate(PreviewLayoutGate fn) {
  LayoutGate() = std::move(fn);
}

void SetPreviewControlMaker(PreviewControlMaker fn) {
  ControlMaker() = std::move(fn);
}

int FindPdfPrinter(const std::vector<std::string>& aNames) {
  for (std::size_t i = 0; i < aNames.size(); ++i)
    if (Upper(aNames[i]).find("PDF") != std::string::npos) return static_cast<int>(i) + 1;
  return 0;
}

// --- TPreviewDC ----------------------------------------------------------------------------------

TPreviewDC::TPreviewDC(TPrinter* oPrn, int nIndex) : oPrinter(oPrn), nPrinterIndex(nIndex) {
  if (oPrinter != nullptr) reference_ = oPrinter->Geometry();
}

TPreviewDC::~TPreviewDC() {
  Destroy();
  // A document still open on this recorder has nothing to draw on any more.
  if (oPrinter != nullptr && oPrinter->docDC_ == this) oPrinter->docDC_ = nullptr;
}

std::unique_ptr<TEnhMetaFile> TPreviewDC::MakePage(int n) {
  if (!reference_.Valid()) return nullptr;
  auto emf = std::make_unique<TEnhMetaFile>();
  // The frame is the whole sheet, so a page replayed on a sheet of the same size lands
  // exactly where it was drawn.
  const long long w = std::llround(reference_.nSheetWidthMm * 100);
  const long long h = std::llround(reference_.nSheetHeightMm * 100);
  const std::string title = oPrinter != nullptr ? oPrinter->cJobTitle : std::string();
  if (emf->Create(reference_, w, h, title + " # " + std::to_string(n)) == nullptr) return nullptr;
  return emf;
}

bool TPreviewDC::StartPage() {
  if (onPage_) EndPage();
  auto emf = MakePage(PageCount() + 1);
  if (!emf) return false;
  aEmf.push_back(std::move(emf));
  written_.emplace_back(0, 0);
  onPage_ = true;
  return true;
}

bool TPreviewDC::EndPage() {
  if (!onPage_) return false;
  onPage_ = false;
  aEmf.back()->Close();
  held_.push_back(PageCount());
  Trim(PageCount());
  return true;
}

void TPreviewDC::Reset() {
  if (oPrinter != nullptr) reference_ = oPrinter->Geometry();
  if (!onPage_ || aEmf.empty()) return;
  const int n = PageCount();
  aEmf.pop_back();
  written_.pop_back();
  auto emf = MakePage(n);
  if (emf) {
    aEmf.push_back(std::move(emf));
    written_.emplace_back(0, 0);
  } else {
    onPage_ = false;
  }
}

void TPreviewDC::Destroy() {
  StopProducing();
  // The view that listened goes with its window.
  bPagesChanged = nullptr;
  bWindowShown = nullptr;
  bOnScreen = nullptr;
  if (onPage_) EndPage();
  aEmf.clear();
  held_.clear();
  written_.clear();
  spill_.reset();
  kept_ = 0;
}

QPainter* TPreviewDC::hDC() const {
  return onPage_ && !aEmf.empty() ? aEmf.back()->hNewDC() : nullptr;
}

TEnhMetaFile* TPreviewDC::OpenPage() const {
  return onPage_ && !aEmf.empty() ? aEmf.back().get() : nullptr;
}

int TPreviewDC::HeldPages() const {
  int n = 0;
  for (int page : held_)
    if (page >= 1 && page <= PageCount() && aEmf[static_cast<std::size_t>(page - 1)]) ++n;
  return n;
}

qint64 TPreviewDC::nBytesKept() const {
  qint64 bytes = spill_ ? spill_->size() : 0;
  for (int page : held_) {
    const std::size_t i = static_cast<std::size_t>(page - 1);
    if (i < aEmf.size() && aEmf[i] && written_[i].second == 0)
      bytes += static_cast<qint64>(aEmf[i]->nBytes);
  }
  return bytes;
}

TEnhMetaFile* TPreviewDC::Page(int n) {
  if (n < 1) return nullptr;
  while (n > PagesReady() && Producing())
    if (!Produce(n) && inProduce_) break;
  if (n > PagesReady()) return nullptr;
  std::unique_ptr<TEnhMetaFile>& slot = aEmf[static_cast<std::size_t>(n - 1)];
  if (!slot) {
    const auto [at, size] = written_[static_cast<std::size_t>(n - 1)];
    if (!spill_ || size <= 0 || !spill_->seek(at)) return nullptr;
    auto emf = std::make_unique<TEnhMetaFile>();
    if (!emf->Load(*spill_)) return nullptr;
    slot = std::move(emf);
    held_.push_back(n);
  }
  Trim(n);
  return slot.get();
}

bool TPreviewDC::Spill(int n) {
  const std::size_t i = static_cast<std::size_t>(n - 1);
  if (written_[i].second > 0) return true;  // a closed page does not change
  if (spillFailed_) return false;
  if (!spill_) {
    spill_ =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmor-pages-XXXXXX"));
    if (!spill_->open()) {
      // NOTE: without room for the file every page stays in memory, as in a short document.
      spill_.reset();
      spillFailed_ = true;
      return false;
    }
  }
  const qint64 at = spill_->size();
  if (!spill_->seek(at) || !aEmf[i]->Save(*spill_) || !spill_->flush()) {
    spillFailed_ = true;
    return false;
  }
  written_[i] = {at, spill_->size() - at};
  return written_[i].second > 0;
}

void TPreviewDC::Trim(int nNear) {
  while (static_cast<int>(held_.size()) > kHeldPages) {
    // The page furthest from the one asked for goes first; the page asked for and the
    // page a view shows stay.
    std::size_t worst = held_.size();
    int distance = -1;
    for (std::size_t i = 0; i < held_.size(); ++i) {
      const int page = held_[i];
      if (page == nNear || page == kept_) continue;
      const int d = std::abs(page - nNear);
      if (d > distance) {
        distance = d;
        worst = i;
      }
    }
    if (worst == held_.size()) return;
    const int page = held_[worst];
    if (!Spill(page)) return;
    aEmf[static_cast<std::size_t>(page - 1)].reset();
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(worst));
  }
}

void TPreviewDC::SetProducer(std::function<bool(int)> bMore, std::function<void()> bStop) {
  more_ = std::move(bMore);
  stop_ = std::move(bStop);
}

bool TPreviewDC::Produce(int nUpTo) {
  if (!more_ || inProduce_) return false;
  inProduce_ = true;
  const int before = PagesReady();
  const bool again = more_(nUpTo);
  inProduce_ = false;
  if (!again) {
    more_ = nullptr;
    stop_ = nullptr;
    bWindowShown = nullptr;
    bOnScreen = nullptr;
  }
  if (!again || PagesReady() != before) Told();
  return again;
}

void TPreviewDC::Complete() {
  while (Producing() && Produce()) {
  }
}

void TPreviewDC::StopProducing() {
  if (!more_ && !stop_) return;
  more_ = nullptr;
  bWindowShown = nullptr;
  bOnScreen = nullptr;
  std::function<void()> stop = std::move(stop_);
  stop_ = nullptr;
  if (stop) stop();
  Told();
}

void TPreviewDC::Told() {
  if (bPagesChanged) bPagesChanged();
}

// --- TPrinter ------------------------------------------------------------------------------------

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (docOpen_) EndDoc();
  previewDC_.reset();
  references_.clear();
}

TPrinter& TPrinter::Initialize() {
  auto& printer = AppPrinter();
  if (!printer) {
    printer = std::make_unique<TPrinter>();
    printer->Create();
    AddExitProc([] { TPrinter::Dispose(); });
  }
  return *printer;
}

void TPrinter::Dispose() {
  AppPrinter().reset();
}

TPrinter& Printer() {
  return TPrinter::Initialize();
}

void TPrinter::Create() {
  aPrinterNames.clear();
  settings_.clear();
  references_.clear();
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    aPrinterNames.push_back(FromUnicode(name));
  aPrinterNames.push_back(kPdfPrinterName);
  settings_.resize(aPrinterNames.size());
  references_.resize(aPrinterNames.size());
  // NOTE: without a CUPS default the PDF printer is current, so a device with a known
  // sheet always exists.
  const std::string def = FromUnicode(QPrinterInfo::defaultPrinterName());
  int index = static_cast<int>(aPrinterNames.size());
  for (std::size_t i = 0; i + 1 < aPrinterNames.size(); ++i)
    if (!def.empty() && aPrinterNames[i] == def) index = static_cast<int>(i) + 1;
  printerIndex_ = 0;
  SetPrinterIndex(index);
  nPDFPrinter = FindPdfPrinter(aPrinterNames);
}

bool TPrinter::IsPdf(int n) const {
  return n == static_cast<int>(aPrinterNames.size()) && n > 0;
}

void TPrinter::SetPrinterIndex(int n) {
  if (n < 1 || n > static_cast<int>(aPrinterNames.size())) return;
  printerIndex_ = n;
  cPrinterName = aPrinterNames[n - 1];
  cPort = IsPdf(n) ? std::string() : cPrinterName;
  if (docOpen_) Reset();
}

void TPrinter::ReadSettings(int n) const {
  if (settings_[n - 1]) return;
  auto s = std::make_unique<TPrinterSettings>();
  if (!IsPdf(n)) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToUnicode(aPrinterNames[n - 1]));
    if (!info.isNull()) {
      const QPageSize size = info.defaultPageSize();
      if (size.isValid()) {
        s->nPaperSizeType = PaperCodeOf(size);
        const QSizeF mm = size.size(QPageSize::Millimeter);
        s->nPaperWidth = Round(mm.width() * 10);
        s->nPaperLength = Round(mm.height() * 10);
      }
      s->nColor = info.defaultColorMode() == QPrinter::Color ? 2 : 1;
      switch (info.defaultDuplexMode()) {
        case QPrinter::DuplexLongSide:
          s->nDuplex = 2;
          break;
        case QPrinter::DuplexShortSide:
          s->nDuplex = 3;
          break;
        default:
          s->nDuplex = 1;
          break;
      }
    }
  } else {
    s->nPaperWidth = 2100;
    s->nPaperLength = 2970;
    s->nColor = 2;
  }
  settings_[n - 1] = std::move(s);
}

TPrinterSettings* TPrinter::Settings(int n) {
  if (n < 1 || n > static_cast<int>(aPrinterNames.size())) return nullptr;
  ReadSettings(n);
  return settings_[n - 1].get();
}

const TPrinterSettings* TPrinter::CurrentSettings() const {
  if (printerIndex_ < 1) return nullptr;
  ReadSettings(printerIndex_);
  return settings_[printerIndex_ - 1].get();
}

void TPrinter::ConfigureQPrinter(QPrinter& oPrinter, int n, bool lLayoutOnly) const {
  ReadSettings(n);
  const TPrinterSettings& s = *settings_[n - 1];
  if (!lLayoutOnly && s.nPrintQuality > 0) oPrinter.setResolution(s.nPrintQuality);
  // NOTE: the device's unprintable strips are read before switching to full-page mode,
  // which forgets them; the program draws from the sheet's corner all the same.
  oPrinter.setFullPage(false);
  oPrinter.setPageSize(PageSizeOf(s));
  oPrinter.setPageOrientation(s.nOrientation == poLANDSCAPE ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
  QPageLayout layout = oPrinter.pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  minimumMm_ = layout.minimumMargins();
  oPrinter.setFullPage(true);
  if (lLayoutOnly) return;
  oPrinter.setCopyCount(std::max(1, s.nCopies));
  oPrinter.setCollateCopies(s.lCollate);
  oPrinter.setColorMode(s.nColor == 2 ? QPrinter::Color : QPrinter::GrayScale);
  oPrinter.setDuplex(s.nDuplex == 2   ? QPrinter::DuplexLongSide
                     : s.nDuplex == 3 ? QPrinter::DuplexShortSide
                                      : QPrinter::DuplexNone);
}

TDeviceGeometry TPrinter::GeometryOf(int n) const {
  TDeviceGeometry g;
  if (n < 1 || n > static_cast<int>(aPrinterNames.size())) return g;
  auto& ref = references_[n - 1];
  if (!ref) {
    ref = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (IsPdf(n)) {
      ref->setOutputFormat(QPrinter::PdfFormat);
    } else {
      ref->setPrinterName(ToUnicode(aPrinterNames[n - 1]));
    }
  }
  ConfigureQPrinter(*ref, n);
  const QPageLayout layout = ref->pageLayout();
  const int dpi = ref->resolution();
  if (dpi <= 0) return g;
  // NOTE: from millimetres, not from Qt's pixel rectangles: those go through whole points
  // (A4 is 595 × 842 pt), which loses most of a millimetre.
  const QRectF mm = layout.fullRect(QPageLayout::Millimeter);
  const QMarginsF strips = minimumMm_;
  const auto px = [dpi](double vMm) { return Round(vMm * dpi / 25.4); };
  g.nDpiX = g.nDpiY = dpi;
  g.nPhyWidth = px(mm.width());
  g.nPhyHeight = px(mm.height());
  g.nOffsetX = px(strips.left());
  g.nOffsetY = px(strips.top());
  g.nHorzRes = px(mm.width() - strips.right()) - g.nOffsetX;
  g.nVertRes = px(mm.height() - strips.bottom()) - g.nOffsetY;
  g.nSheetWidthMm = mm.width();
  g.nSheetHeightMm = mm.height();
  return g;
}

TDeviceGeometry TPrinter::Geometry() const {
  if (docOpen_ && !docPreview_) return jobGeometry_;
  return GeometryOf(printerIndex_);
}

template <class Fn>
void TPrinter::ChangeSetting(Fn&& fn) {
  if (printerIndex_ < 1) return;
  ReadSettings(printerIndex_);
  fn(*settings_[printerIndex_ - 1]);
  if (docOpen_) Reset();
}

#define VELMOR_SETTING(Type, Getter, Setter, member)           \
  Type TPrinter::Getter() const {                              \
    const TPrinterSettings* s = CurrentSettings();             \
    return s != nullptr ? s->member : Type{};                  \
  }                                                            \
  void TPrinter::Setter(Type v) {                              \
    ChangeSetting([v](TPrinterSettings& s) { s.member = v; }); \
  }

VELMOR_SETTING(int, nOrientation, SetOrientation, nOrientation)
VELMOR_SETTING(int, nPaperSizeType, SetPaperSizeType, nPaperSizeType)
VELMOR_SETTING(int, nPaperLength, SetPaperLength, nPaperLength)
VELMOR_SETTING(int, nPaperWidth, SetPaperWidth, nPaperWidth)
VELMOR_SETTING(int, nCopies, SetCopies, nCopies)
VELMOR_SETTING(int, nDefaultBin, SetDefaultBin, nDefaultBin)
VELMOR_SETTING(int, nColor, SetColor, nColor)
VELMOR_SETTING(int, nDuplex, SetDuplex, nDuplex)
VELMOR_SETTING(int, nPrintQuality, SetPrintQuality, nPrintQuality)
VELMOR_SETTING(bool, lCollate, SetCollate, lCollate)
#undef VELMOR_SETTING

// --- Documents -----------------------------------------------------------------------------------

bool TPrinter::StartDoc(const std::string& cTitle, QWidget* oOwner) {
  return OpenDoc(cTitle, oOwner, lPreview, {});
}

bool TPrinter::OpenDoc(const std::string& cTitle, QWidget* oOwner, bool lToPreview,
                       const std::string& cPdfFile) {
  oWndOwner = oOwner != nullptr ? oOwner : QApplication::activeWindow();
  if (!cTitle.empty()) cJobTitle = cTitle;
  if (cJobTitle.empty()) cJobTitle = AppTitle();
  if (docOpen_) EndDoc();
  lAborted = false;
  nPageNumber = 0;
  if (printerIndex_ < 1) return false;
  docPreview_ = lToPreview;
  if (lToPreview) {
    previewDC_ = std::make_unique<TPreviewDC>(this, printerIndex_);
    docDC_ = previewDC_.get();
    docOpen_ = true;
    return true;
  }
  if (IsPdf(printerIndex_)) {
    std::string file = cPdfFile;
    if (file.empty()) file = AskPdfFileName(cJobTitle + ".pdf");
    if (file.empty()) {
      lAborted = true;
      return false;
    }
    jobPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    jobPrinter_->setOutputFormat(QPrinter::PdfFormat);
    jobPrinter_->setOutputFileName(ToUnicode(file));
  } else {
    jobPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    jobPrinter_->setPrinterName(ToUnicode(cPrinterName));
  }
  jobPrinter_->setDocName(ToUnicode(cJobTitle));
  ConfigureQPrinter(*jobPrinter_, printerIndex_);
  jobGeometry_ = GeometryOf(printerIndex_);
  jobPainter_ = std::make_unique<QPainter>();
  jobPages_ = 0;
  docOpen_ = true;
  return true;
}

bool TPrinter::EndDoc() {
  if (!docOpen_) return false;
  if (onPage_) EndPage();
  bool ok = true;
  if (docPreview_) {
    ok = docDC_ != nullptr && docDC_->PageCount() > 0;
    docDC_ = nullptr;
  } else {
    if (jobPainter_ && jobPainter_->isActive()) ok = jobPainter_->end();
    jobPainter_.reset();
    jobPrinter_.reset();
  }
  docOpen_ = false;
  docPreview_ = false;
  return ok;
}

bool TPrinter::StartPage() {
  if (!docOpen_) return false;
  if (onPage_) EndPage();
  ++nPageNumber;
  bool ok = false;
  if (docPreview_) {
    ok = docDC_ != nullptr && docDC_->StartPage();
  } else if (jobPrinter_ && jobPainter_) {
    // The settings of the current printer decide the sheet of every page.
    ConfigureQPrinter(*jobPrinter_, printerIndex_, jobPainter_->isActive());
    jobGeometry_ = GeometryOf(printerIndex_);
    if (!jobPainter_->isActive()) {
      ok = jobPainter_->begin(jobPrinter_.get());
      if (!ok) lAborted = true;
    } else {
      ok = jobPrinter_->newPage();
    }
    if (ok) ++jobPages_;
  }
  onPage_ = ok;
  ++canvasSerial_;
  return ok;
}

bool TPrinter::EndPage() {
  if (!onPage_) return false;
  if (docPreview_ && docDC_ != nullptr) docDC_->EndPage();
  onPage_ = false;
  return true;
}

void TPrinter::Reset() {
  if (!docOpen_) return;
  if (docPreview_) {
    // The recorder rebuilds the open page with the new sheet.
    if (docDC_ != nullptr) docDC_->Reset();
    onPage_ = onPage_ && docDC_ != nullptr && docDC_->hDC() != nullptr;
    ++canvasSerial_;
    return;
  }
  if (onPage_) EndPage();
  jobGeometry_ = GeometryOf(printerIndex_);
}

TEnhMetaFile* TPrinter::oPageImage() const {
  if (!onPage_ || !docPreview_ || docDC_ == nullptr) return nullptr;
  return docDC_->OpenPage();
}

QPainter* TPrinter::oCanvas() const {
  if (!onPage_) return nullptr;
  if (docPreview_) return docDC_ != nullptr ? docDC_->hDC() : nullptr;
  return jobPainter_.get();
}

// --- Measures ------------------------------------------------------------------------------------

std::array<int, 2> TPrinter::PaperRes() const {
  const TDeviceGeometry g = Geometry();
  if (!g.Valid()) return {0, 0};
  return {g.nHorzRes, g.nVertRes};
}

std::array<int, 2> TPrinter::PaperSize() const {
  const TDeviceGeometry g = Geometry();
  if (!g.Valid()) return {0, 0};
  // Whole millimetres, as the device reports its printable size.
  return {Round(g.nHorzRes * 25.4 / g.nDpiX) * 10, Round(g.nVertRes * 25.4 / g.nDpiY) * 10};
}

std::array<int, 2> TPrinter::PaperPhysicalSize() const {
  const TDeviceGeometry g = Geometry();
  if (!g.Valid()) return {0, 0};
  return {Round(g.nPhyWidth * 254.0 / g.nDpiX), Round(g.nPhyHeight * 254.0 / g.nDpiY)};
}

std::array<int, 2> TPrinter::PhysicalOffset() const {
  const TDeviceGeometry g = Geometry();
  if (!g.Valid()) return {0, 0};
  return {Round(g.nOffsetX * 254.0 / g.nDpiX), Round(g.nOffsetY * 254.0 / g.nDpiY)};
}

std::array<int, 2> TPrinter::Resolution() const {
  const TPrinterSettings* s = CurrentSettings();
  if (s != nullptr && s->nPrintQuality > 0 && s->nYResolution > 0)
    return {s->nPrintQuality, s->nYResolution};
  const TDeviceGeometry g = Geometry();
  return {g.nDpiX, g.nDpiY};
}

// --- Preview -------------------------------------------------------------------------------------

bool TPrinter::Preview(int nShowMode, std::optional<bool> lModal, QWidget* oParent,
                       std::function<void()> bOnClose) {
  if (!previewDC_ || previewDC_->PageCount() == 0) return false;
  if (OnPreview && !OnPreview(this, nShowMode, lModal.value_or(lPreviewModal), oParent)) {
    // NOTE: no window will close, so the caller's closing action runs now: a report that
    // switched the printer to landscape must not leave it so. A layout still going on is
    // finished first: the pages stay with the printer object, all of them.
    previewDC_->Complete();
    if (bOnClose) bOnClose();
    return true;
  }
  const bool modal = lModal.value_or(lPreviewModal);
  if (nShowMode == 0) nShowMode = nPreviewShowMode;
  if (oParent == nullptr) oParent = Application().oMainForm();

  OwnedDialog<QDialog> owned(new QDialog(oParent));
  QDialog* form = owned.get();
  form->setWindowTitle(ToUnicode(cJobTitle));
  form->resize(800, 600);
  form->setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::shared_ptr<TPreviewDC> dc(previewDC_.release());
  if (ControlMaker()) {
    if (QWidget* control = ControlMaker()(form, dc.get())) layout->addWidget(control);
  }
  // Closing the window ends a layout still going on (the pages made so far were seen),
  // runs the caller's action, then the pages go.
  auto closed = std::make_shared<bool>(false);
  auto finish = [dc, closed, bOnClose]() mutable {
    if (*closed) return;
    *closed = true;
    dc->StopProducing();
    if (bOnClose) bOnClose();
    dc->Destroy();
  };
  // The rest of a layout is made between the window's events, so page 1 shows at once and
  // the count grows while the user pages.
  if (dc->Producing()) {
    auto* pump = new QTimer(form);
    pump->setInterval(0);
    auto shown = std::make_shared<QElapsedTimer>();
    shown->start();
    QObject::connect(pump, &QTimer::timeout, form, [pump, form, shown, raw = dc.get()] {
      if (!raw->Producing()) {
        pump->stop();
        return;
      }
      // Page 1 is painted first: the layout goes on once the window is on screen (or, for
      // a window that never is, such as a minimized one, soon after all).
      const QWindow* handle = form->windowHandle();
      if ((handle == nullptr || !handle->isExposed()) && shown->elapsed() < kFirstPaintWait) {
        pump->setInterval(1);
        return;
      }
      // Told once, when page 1 is on screen: what the layout shows beside the preview
      // comes after it.
      if (raw->bOnScreen) {
        const std::function<void()> told = std::move(raw->bOnScreen);
        raw->bOnScreen = nullptr;
        told();
        if (!raw->Producing()) return;
      }
      const PreviewLayoutGate& gate = LayoutGate();
      const int most = gate ? gate() : std::numeric_limits<int>::max();
      if (raw->PagesReady() >= most) {
        pump->setInterval(10);  // held: no need to spin
        return;
      }
      pump->setInterval(0);
      raw->Produce(most);
    });
    pump->start();
  }
  if (dc->bWindowShown) dc->bWindowShown(form);
  CentreOnScreen(form);
  const Qt::WindowStates state = nShowMode == smMAXIMIZE   ? Qt::WindowMaximized
                                 : nShowMode == smMINIMIZE ? Qt::WindowMinimized
                                                           : Qt::WindowNoState;
  form->setWindowState(state);
  if (modal) {
    form->exec();
    finish();
  } else {
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QDialog::finished, form, finish);
    QObject::connect(form, &QObject::destroyed, form, finish);
    owned.release()->show();
  }
  return true;
}

// --- Printing recorded pages ---------------------------------------------------------------------

bool TPrinter::Print(TPreviewDC& oDC, const TPrintJob& job) {
  // The print is a document of this printer object: a layout still recording on it ends
  // first.
  oDC.Complete();
  if (job.nFrom < 1 || job.nTo > oDC.PagesReady() || job.nFrom > job.nTo) {
    QApplication::beep();
    return false;
  }
  const int before = printerIndex_;
  if (!job.cPrinterName.empty()) {
    const auto it = std::find(aPrinterNames.begin(), aPrinterNames.end(), job.cPrinterName);
    if (it == aPrinterNames.end()) return false;
    SetPrinterIndex(static_cast<int>(it - aPrinterNames.begin()) + 1);
  }
  // Each page sets the orientation of its image; the printer keeps the one it had.
  const int orientation = nOrientation();
  bool ok = OpenDoc({}, nullptr, /*lToPreview=*/false, job.cPdfFile);
  int printed = 0;
  // The pages are read one after the other: a long document streams through the few
  // pages it holds in memory.
  for (int n = job.nFrom; ok && n <= job.nTo; ++n) {
    const TEnhMetaFile* page = oDC.Page(n);
    if (page == nullptr) break;
    const TEnhMetaFile& emf = *page;
    SetOrientation(emf.nMmsWidth > emf.nMmsHeight ? poLANDSCAPE : poPORTRAIT);
    if (!StartPage()) break;
    const TDeviceGeometry g = Geometry();
    const double W = g.nPhyWidth, H = g.nPhyHeight;
    const double w = emf.nWidth(), h = emf.nHeight();
    QRectF target;
    if (W / H <= w / h) {
      const double height = h * W / w;
      target = QRectF(0, (H - height) / 2, W, height);
    } else {
      const double width = w * H / h;
      target = QRectF((W - width) / 2, 0, width, H);
    }
    // The frame formula adds a pixel; play the exact sheet so positions match.
    const QSizeF exact = emf.FramePixels();
    target.setWidth(target.width() * exact.width() / w);
    target.setHeight(target.height() * exact.height() / h);
    if (QPainter* p = oCanvas()) emf.Play(*p, target);
    EndPage();
    ++printed;
  }
  const bool done = EndDoc();
  SetOrientation(orientation);
  if (before > 0) SetPrinterIndex(before);
  // A page that could not be read back leaves the print short: that is no success.
  return ok && done && printed > 0 && printed == job.nTo - job.nFrom + 1;
}

bool TPrinter::PrintPages(TPreviewDC& oDC, int nFrom, int nTo, const std::string& cName) {
  return Print(oDC, TPrintJob{nFrom, nTo, cName, {}});
}

bool TPrinter::PrintPagesToPdf(TPreviewDC& oDC, int nFrom, int nTo, const std::string& cFile) {
  if (cFile.empty()) return false;
  return Print(oDC,
               {.nFrom = nFrom, .nTo = nTo, .cPrinterName = kPdfPrinterName, .cPdfFile = cFile});
}

}  // namespace velmor
