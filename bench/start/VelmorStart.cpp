// The program's own start-up, as the real program makes it, for the start-up benchmark: the
// start-up notice is answered at once, and when the main window has painted over the rows
// read, one line goes to standard output and the process ends:
//   painted <steady clock, ns> rows <rows in the grid> size <width> <height>
// Any other message box ends it with "failed: <its text>".

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/ProgramMain.h"
#include "app/Startup.h"
#include "core/Platform.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace {

// Reports the first paint of the main window once its whole paint pass is done.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(velmor::frmVelmor* window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // The widgets of one window paint in one pass; this runs after it.
      QTimer::singleShot(0, [this] { Report(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf(
        "painted %lld rows %lld size %d %d\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
        window_->oDBVelmor->nLen, window_->width(), window_->height());
    std::fflush(stdout);
    std::_Exit(0);
  }
  velmor::frmVelmor* window_;
  bool seen_{false};
};

}  // namespace

int main(int argc, char** argv) {
  return velmor::ProgramMain(argc, argv, [] {
    velmor::Platform().messageBox = [](const velmor::MessageBoxRequest& request) {
      if (request.cCaption == "Alerta") return 1;  // the start-up notice: OK
      std::printf("failed: %s\n", request.cText.c_str());
      std::fflush(stdout);
      std::_Exit(1);
      return 0;
    };
    auto create = velmor::Startup().createMainWindow;
    velmor::Startup().createMainWindow = [create] {
      create();
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<velmor::frmVelmor*>(top)) {
          auto* watch = new FirstPaint(window);
          window->oDBVelmor->viewport()->installEventFilter(watch);
        }
      }
    };
  });
}
