#include "report/PreviewControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "report/PreviewArt.h"
#include "report/PreviewPage.h"
#include "report/PreviewRange.h"
#include "report/Printer.h"

namespace velmor {

namespace {

QString Msg(int nNumber) {
  return ToUnicode(MsgText(nNumber));
}

QAction* AddButton(QToolBar* oToolBar, const char* cImage, int nTip) {
  QAction* action = oToolBar->addAction(PreviewIcon(QString::fromLatin1(cImage)), Msg(nTip));
  action->setToolTip(Msg(nTip));
  // A toolbar's buttons take no focus by default: without it the keyboard and screen
  // readers could not reach them.
  if (QWidget* button = oToolBar->widgetForAction(action)) {
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(Msg(nTip));
  }
  return action;
}

}  // namespace

TPreviewControl::TPreviewControl(TPreviewDC* oPreviewDC_, QWidget* parent)
    : QWidget(parent), oPreviewDC(oPreviewDC_) {
  bBeep = [] { QApplication::beep(); };
  TPrinter* printer =
      oPreviewDC != nullptr && oPreviewDC->oPrinter != nullptr ? oPreviewDC->oPrinter : &Printer();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  BuildToolArea(*printer);
  layout->addWidget(oRebar);

  oPreviewPage = new TPreviewPage(printer, this);
  layout->addWidget(oPreviewPage, 1);
  oPreviewPage->OnFirstPage = [this](TPreviewPage*) { SetPage(1); };
  oPreviewPage->OnPrevPage = [this](TPreviewPage*) { SetPage(nPage() - 1); };
  oPreviewPage->OnNextPage = [this](TPreviewPage*) { SetPage(nPage() + 1); };
  oPreviewPage->OnLastPage = [this](TPreviewPage*) { SetLastPage(); };
  oPreviewPage->OnZoomIn = [this](TPreviewPage*) { return ZoomIn(); };
  oPreviewPage->OnZoomOut = [this](TPreviewPage*) { return ZoomOut(); };
  ShowPage();
  oPreviewPage->setFocus();

  // The entry whose text is the page view's factor (100 when the view opens).
  const int index = oCombo->findText(QString::number(oPreviewPage->nZoomFactor()));
  oCombo->setCurrentIndex(index >= 0 ? index : 3);
  UpdateBar();
  // Pages still being laid out: the bar follows them, and a page asked for ahead of them
  // shows once it is made.
  if (oPreviewDC != nullptr) {
    oPreviewDC->bPagesChanged = [control = QPointer<TPreviewControl>(this)] {
      if (control) control->PagesChanged();
    };
  }
}

TPreviewControl::~TPreviewControl() {
  Wait(0, false);
}

void TPreviewControl::BuildToolArea(TPrinter& printer) {
  oPrnMenu = new QMenu(this);
  QAction* all = oPrnMenu->addAction(Msg(32867));
  connect(all, &QAction::triggered, this, [this] { Print(); });
  QAction* current = oPrnMenu->addAction(Msg(32868));
  connect(current, &QAction::triggered, this, [this] { Print(nPage()); });
  QAction* range = oPrnMenu->addAction(Msg(32869));
  connect(range, &QAction::triggered, this, [this] { Print(0); });
  oPrnMenu->addSeparator();
  QAction* choose = oPrnMenu->addAction(Msg(32909));
  connect(choose, &QAction::triggered, this, [this] { Print(kPrintDialog); });

  oRebar = new QWidget(this);
  auto* bands = new QHBoxLayout(oRebar);
  bands->setContentsMargins(4, 2, 4, 2);

  // First band: its text, then the toolbar.
  oRebarBand = new QLabel(oRebar);
  bands->addWidget(oRebarBand);
  oToolBar = new QToolBar(oRebar);
  oToolBar->setIconSize(QSize(24, 24));
  oToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  oToolBar->addSeparator();
  oBtnFirst = AddButton(oToolBar, "first", 32858);
  connect(oBtnFirst, &QAction::triggered, this, [this] { SetPage(1); });
  oBtnPrev = AddButton(oToolBar, "prev", 32861);
  connect(oBtnPrev, &QAction::triggered, this, [this] { SetPage(nPage() - 1); });
  oBtnNext = AddButton(oToolBar, "next", 32860);
  connect(oBtnNext, &QAction::triggered, this, [this] { SetPage(nPage() + 1); });
  oBtnLast = AddButton(oToolBar, "last", 32859);
  connect(oBtnLast, &QAction::triggered, this, [this] { SetLastPage(); });
  if (printer.nPDFPrinter > 0) {
    oToolBar->addSeparator();
    oBtnPdf = AddButton(oToolBar, "pdf", 32914);
    connect(oBtnPdf, &QAction::triggered, this, [this] { GenPDF(); });
  }
  oToolBar->addSeparator();
  oBtnPrint = AddButton(oToolBar, "print", 32865);
  connect(oBtnPrint, &QAction::triggered, this, [this] { Print(); });
  if (auto* button = qobject_cast<QToolButton*>(oToolBar->widgetForAction(oBtnPrint))) {
    button->setMenu(oPrnMenu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  oBtnExit = AddButton(oToolBar, "exit", 32866);
  connect(oBtnExit, &QAction::triggered, this, [this] { window()->close(); });
  bands->addWidget(oToolBar);
  bands->addSpacing(12);

  // Second band: "Zoom:", then the list in its holder.
  auto* zoomLabel = new QLabel(Msg(32857) + QStringLiteral(":"), oRebar);
  bands->addWidget(zoomLabel);
  oBevel = new QWidget(oRebar);
  oCombo = new QComboBox(oBevel);
  oCombo->setEditable(false);
  // A screen reader says a list's value as its name; what the list is for it learns from
  // the label that declares itself the list's label.
  zoomLabel->setBuddy(oCombo);
  for (int preset : kZoomPresets)
    oCombo->addItem(QString::number(preset));
  oCombo->addItem(Msg(32862));
  oCombo->addItem(Msg(32863));
  oCombo->addItem(Msg(32864));
  oCombo->setMaxVisibleItems(oCombo->count());
  oCombo->setFixedWidth(125);
  oBevel->setFixedSize(130, oCombo->sizeHint().height());
  // Only a pick of the user applies a zoom; SetZoomIndex applies its own.
  connect(oCombo, &QComboBox::activated, this, [this](int) { SetZoom(); });
  bands->addWidget(oBevel);
  bands->addStretch(1);
}

int TPreviewControl::PageCount() const {
  return oPreviewDC != nullptr ? oPreviewDC->PagesReady() : 0;
}

bool TPreviewControl::lLayingOut() const {
  return oPreviewDC != nullptr && oPreviewDC->Producing();
}

void TPreviewControl::ShowPage() {
  if (page_ < 1 || page_ > PageCount()) return;
  oPreviewDC->Keep(page_);
  if (const TEnhMetaFile* page = oPreviewDC->Page(page_)) oPreviewPage->SetEmf(page);
}

void TPreviewControl::SetPage(int n) {
  if (n > PageCount() && lLayingOut()) {
    // Ahead of the layout: this page shows when it is made, and only it is waited for.
    Wait(n, false);
    return;
  }
  if (n < 1 || n > PageCount()) return;
  Wait(0, false);
  page_ = n;
  UpdateBar();
  ShowPage();
}

void TPreviewControl::SetLastPage() {
  if (lLayingOut()) {
    Wait(0, true);
    return;
  }
  SetPage(PageCount());
}

void TPreviewControl::Wait(int nPage, bool lLast) {
  const bool waiting = nPage > 0 || lLast;
  if (waiting && !waiting_) {
    busyBefore_ = Application().lBusy();
    Application().SetBusy(true);
  } else if (!waiting && waiting_) {
    Application().SetBusy(busyBefore_);
  }
  waiting_ = waiting;
  wanted_ = nPage;
  wantLast_ = lLast;
}

void TPreviewControl::PagesChanged() {
  if (wantLast_ && !lLayingOut()) {
    SetPage(PageCount());
  } else if (wanted_ > 0 && wanted_ <= PageCount()) {
    SetPage(wanted_);
  } else if (!lLayingOut()) {
    Wait(0, false);  // the layout ended (stopped) before that page
  }
  UpdateBar();
}

void TPreviewControl::UpdateBar() {
  const std::string cPage = std::to_string(page_);
  const std::string cCount = std::to_string(PageCount());
  oRebarBand->setText(ToUnicode(MsgText(32856, {cPage, cCount})));
  // The page view says which page it shows.
  oPreviewPage->setAccessibleName(oRebarBand->text());
  oBtnFirst->setEnabled(page_ > 1);
  oBtnPrev->setEnabled(page_ > 1);
  // While pages are still being laid out there is always a next one to ask for.
  oBtnNext->setEnabled(page_ < PageCount() || lLayingOut());
  oBtnLast->setEnabled(page_ < PageCount() || lLayingOut());
}

int TPreviewControl::nZoomIndex() const {
  return oCombo->currentIndex() + 1;
}

void TPreviewControl::SetZoomIndex(int n) {
  if (n < 1 || n > oCombo->count()) return;
  oCombo->setCurrentIndex(n - 1);
  SetZoom();
}

void TPreviewControl::SetZoom() {
  switch (nZoomIndex()) {
    case kZoomPageWidth:
      oPreviewPage->SetFitInPage(TPreviewPage::kFitPageWidth);
      break;
    case kZoomPageHeight:
      oPreviewPage->SetFitInPage(TPreviewPage::kFitPageHeight);
      break;
    case kZoomWholePage:
      oPreviewPage->SetFitInPage(TPreviewPage::kFitWholePage);
      break;
    default:
      oPreviewPage->SetZoomFactor(kZoomPresets[nZoomIndex() - 1]);
      break;
  }
  oPreviewPage->setFocus();
}

int TPreviewControl::ZoomIn() {
  const int selected = nZoomIndex();
  int target = 1;
  if (selected >= 2 && selected <= kZoomPresetCount) {
    target = selected - 1;
  } else {
    // From "500" or a fit: the smallest preset above the factor in force.
    for (int i = kZoomPresetCount; i >= 1; --i) {
      if (kZoomPresets[i - 1] > oPreviewPage->nZoomFactor()) {
        target = i;
        break;
      }
    }
  }
  SetZoomIndex(target);
  return kZoomPresets[target - 1];
}

int TPreviewControl::ZoomOut() {
  const int selected = nZoomIndex();
  int target = kZoomPresetCount;
  if (selected >= 1 && selected < kZoomPresetCount) {
    target = selected + 1;
  } else {
    // From "10" or a fit: the largest preset below the factor in force.
    for (int i = 1; i <= kZoomPresetCount; ++i) {
      if (kZoomPresets[i - 1] < oPreviewPage->nZoomFactor()) {
        target = i;
        break;
      }
    }
  }
  SetZoomIndex(target);
  return kZoomPresets[target - 1];
}

std::optional<std::pair<int, int>> TPreviewControl::GetRange() {
  return TPreviewRange::Ask(PageCount(), window());
}

void TPreviewControl::GenPDF() {
  TPrinter& printer = oPreviewDC->oPrinter != nullptr ? *oPreviewDC->oPrinter : Printer();
  if (printer.nPDFPrinter > 0) Print(-printer.nPDFPrinter);
}

void TPreviewControl::Print(std::optional<int> nMode) {
  if (oPreviewDC == nullptr) return;
  TPrinter& printer = oPreviewDC->oPrinter != nullptr ? *oPreviewDC->oPrinter : Printer();
  if (lLayingOut()) {
    // A print takes the whole document: the rest of it is laid out first.
    BusyScope busy;
    oPreviewDC->Complete();
  }
  const int count = PageCount();
  int nFrom = 1;
  int nTo = count;
  std::string cPrinter;  // "" = the current printer
  std::string cPdfFile;  // the print dialog's "print to file" answer

  if (!nMode) {
  } else if (*nMode > 0) {
    nFrom = nTo = *nMode;
  } else if (*nMode == 0) {
    const auto range = GetRange();
    if (!range) return;
    nFrom = range->first;
    nTo = range->second;
  } else if (*nMode == kPrintDialog) {
    QPrinter dialogPrinter;
    if (printer.cPrinterName != kPdfPrinterName) {
      dialogPrinter.setPrinterName(ToUnicode(printer.cPrinterName));
    }
    OwnedDialog<QPrintDialog> dialog(new QPrintDialog(&dialogPrinter, window()));
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
    dialog->setMinMax(1, std::max(1, count));
    dialog->setFromTo(1, std::max(1, count));
    const int result = dialog->exec();
    if (!dialog || result != QDialog::Accepted) return;
    if (dialogPrinter.printRange() == QPrinter::PageRange) {
      nFrom = dialogPrinter.fromPage();
      nTo = dialogPrinter.toPage();
    }
    // The chosen printer stays current, also for later prints.
    std::string cChosen = FromUnicode(dialogPrinter.printerName());
    if (dialogPrinter.outputFormat() == QPrinter::PdfFormat) {
      cChosen = kPdfPrinterName;
      cPdfFile = FromUnicode(dialogPrinter.outputFileName());
    }
    const auto found =
        std::find(printer.aPrinterNames.begin(), printer.aPrinterNames.end(), cChosen);
    if (found != printer.aPrinterNames.end()) {
      printer.SetPrinterIndex(static_cast<int>(found - printer.aPrinterNames.begin()) + 1);
    }
  } else {
    const auto k = static_cast<std::size_t>(-*nMode);
    if (k > printer.aPrinterNames.size()) {
      bBeep();
      return;
    }
    cPrinter = printer.aPrinterNames[k - 1];
  }

  if (nFrom < 1 || nTo > count || nFrom > nTo) {
    bBeep();
    return;
  }
  BusyScope busy;
  // A file chosen in the print dialog goes to the PDF printer. Failures of the printer are
  // the printing service's to report.
  const bool toFile = !cPdfFile.empty();
  (void)printer.Print(*oPreviewDC, {.nFrom = nFrom,
                                    .nTo = nTo,
                                    .cPrinterName = toFile ? kPdfPrinterName : cPrinter,
                                    .cPdfFile = cPdfFile});
}

void InstallPreviewControl() {
  SetPreviewControlMaker([](QWidget* oForm, TPreviewDC* oDC) -> QWidget* {
    auto* control = new TPreviewControl(oDC, oForm);
    if (oForm->layout() == nullptr) {
      auto* layout = new QVBoxLayout(oForm);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(control);
    }
    return control;
  });
}

}  // namespace velmor
