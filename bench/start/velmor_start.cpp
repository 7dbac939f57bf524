// The program's own start-up, as the real program makes it, for the start-up benchmark: the
// start-up notice is answered at once, and when the main window has painted over the rows
// read it prints the painted line of bench/BenchSupport.h (the rows are those in the grid)
// and ends. Any other message box ends it with "failed: <its text>".

#include <QApplication>
#include <QWidget>

#include "BenchSupport.h"
#include "app/ProgramMain.h"
#include "app/Startup.h"
#include "core/Platform.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

int main(int argc, char** argv) {
  return velmor::ProgramMain(argc, argv, [] {
    velmor::Platform().messageBox = [](const velmor::MessageBoxRequest& request) {
      if (request.cCaption == "Alerta") return 1;  // the start-up notice: OK
      velmor::bench::ReportStartFailed(request.cText.c_str());
    };
    auto create = velmor::Startup().createMainWindow;
    velmor::Startup().createMainWindow = [create] {
      create();
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<velmor::frmVelmor*>(top)) {
          auto* watch = new velmor::bench::FirstPaint([window] {
            velmor::bench::ReportPainted(window->oDBVelmor->nLen, window->width(),
                                         window->height());
          });
          window->oDBVelmor->viewport()->installEventFilter(watch);
        }
      }
    };
  });
}
