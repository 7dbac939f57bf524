// The preview's cost per page must not grow with the document: opening the preview of the
// million-contact listing (about 17,000 pages) and showing page 1 is measured against the
// same for a listing of three pages, and so is paging next and previous through 100 pages.
// The pages are made once, before anything is timed. A comparison whose sides made no pages,
// the wrong number of pages, or painted nothing gets a "no ratio" line.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "core/Value.h"
#include "data/mem/MemDataSet.h"
#include "report/ContactListing.h"
#include "report/PreviewControl.h"
#include "report/PreviewPage.h"
#include "report/Printer.h"

namespace velmor {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the paint events of the page view, so that a run that painted nothing is seen.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  long long paints{0};
};
PaintCounter& Paints() {
  static PaintCounter counter;
  return counter;
}

// Shows the control and waits until its window is on screen.
void Show(TPreviewControl& control) {
  control.oPreviewPage->viewport()->installEventFilter(&Paints());
  control.resize(800, 600);
  control.show();
  QApplication::processEvents();
}

// The listing of nContacts contacts coded from nFirst on, its pages taken from the printer
// object. NOTE: the short listing takes codes from the middle of the long one, so that the
// pages compared carry texts of the same length and only the number of pages differs.
std::unique_ptr<TPreviewDC> ListingPages(long long nContacts, long long nFirst = 1) {
  Value rows = Value::NewArray();
  for (long long i = nFirst; i < nFirst + nContacts; ++i)
    rows.Append(Value::ArrayOf({Value::Integer(i, 10), Value("CONTATO " + std::to_string(i))}));
  TMemDataSet ds;
  ds.Create();
  if (!ds.Open(rows, Value::ArrayOf({Value("CODIGO"), Value("NOME")}))) return nullptr;
  ListContacts(&ds);
  return Printer().TakePreviewDC();
}

// Seconds to open the preview and show its first page.
double OpenFirstPage(TPreviewDC& dc) {
  const auto t0 = Clock::now();
  TPreviewControl control(&dc);
  Show(control);
  control.oPreviewPage->viewport()->repaint();
  return bench::SecondsSince(t0);
}

// The samples of one side and the page view's paints while they were taken.
struct Samples {
  std::vector<double> seconds;
  long long paints{0};
  // Times fn once, counting the paints it caused.
  template <typename Fn>
  void Take(Fn&& fn) {
    const long long before = Paints().paints;
    seconds.push_back(fn());
    paints += Paints().paints - before;
  }
  bench::Side AsSide() const {
    if (paints == 0) return {0, "painted no page"};
    return bench::Measured(bench::Median(seconds), 0, 0);
  }
};

// Seconds for 100 page changes, each shown at once: forward 50 pages and back from
// nFrom, or to and fro within a short document.
double Paging(TPreviewDC& dc, int nFrom) {
  TPreviewControl control(&dc);
  Show(control);
  control.SetPage(nFrom);
  control.oPreviewPage->viewport()->repaint();
  const int count = control.PageCount();
  const auto t0 = Clock::now();
  int step = 1;
  for (int i = 0; i < 100; ++i) {
    if (count >= nFrom + 50) {
      step = i < 50 ? 1 : -1;
    } else if (control.nPage() + step > count || control.nPage() + step < 1) {
      step = -step;
    }
    control.SetPage(control.nPage() + step);
    control.oPreviewPage->viewport()->repaint();
  }
  return bench::SecondsSince(t0);
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  using namespace velmor;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Settings().lFixed = true;
  Settings().nDecimals = 5;
  SetMessageLanguage("pt");
  TPrinter& printer = Printer();
  printer.SetPrinterIndex(static_cast<int>(printer.aPrinterNames.size()));  // "Arquivo PDF": A4
  // The pages stay with the printer object instead of opening a window.
  printer.OnPreview = [](TPrinter*, int, bool, QWidget*) { return false; };

  const auto t0 = Clock::now();
  auto big = ListingPages(1000000);
  const double makeBig = bench::SecondsSince(t0);
  const int bigPages = big ? big->PageCount() : 0;
  const long long perPage = bigPages > 0 ? (1000000 + bigPages - 1) / bigPages : 0;
  std::unique_ptr<TPreviewDC> small;
  if (bigPages >= 4) small = ListingPages(perPage * 2 + perPage / 2, 500000);
  const int smallPages = small ? small->PageCount() : 0;
  if (bigPages < 4 || smallPages != 3) {
    const std::string why = "the listings made " + std::to_string(bigPages) + " and " +
                            std::to_string(smallPages) + " pages, not many and 3";
    for (const char* ratio : {"preview_first_page_16k_vs_3", "preview_paging_16k_vs_3"})
      std::printf("no ratio: %s: %s\n", ratio, why.c_str());
    return 0;
  }
  std::printf("pages: %d (made in %.1f s, %lld contacts a page) and %d\n", big->PageCount(),
              makeBig, perPage, small->PageCount());

  // Warm-up (fonts, styles), then both sides in turn so that they share the machine's state.
  OpenFirstPage(*small);
  OpenFirstPage(*big);
  Samples openBig, openSmall, pageBig, pageSmall;
  for (int i = 0; i < 15; ++i) {
    openSmall.Take([&] { return OpenFirstPage(*small); });
    openBig.Take([&] { return OpenFirstPage(*big); });
  }
  for (int i = 0; i < 7; ++i) {
    pageSmall.Take([&] { return Paging(*small, 1); });
    pageBig.Take([&] { return Paging(*big, bigPages / 2); });
  }
  std::printf("page view paints: %lld\n", Paints().paints);
  std::printf("open and show page 1: %.2f ms (%d pages) vs %.2f ms (3 pages)\n",
              bench::Median(openBig.seconds) * 1e3, bigPages,
              bench::Median(openSmall.seconds) * 1e3);
  std::printf("100 page changes: %.2f ms vs %.2f ms\n", bench::Median(pageBig.seconds) * 1e3,
              bench::Median(pageSmall.seconds) * 1e3);
  bench::RatioOf("preview_first_page_16k_vs_3", openBig.AsSide(), openSmall.AsSide(), 1.2);
  bench::RatioOf("preview_paging_16k_vs_3", pageBig.AsSide(), pageSmall.AsSide(), 1.2);
  return 0;
}
