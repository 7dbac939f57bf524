// The main window and another server: the contacts grid's menu asks for the settings, and
// the window then shows the contacts of the database now in use.

#include "core/MessageBox.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {
constexpr int kListNotRead = 33401;
}  // namespace

void frmVelmor::ConnectionClick(QObject*) {
  if (!bConnection || oDT == nullptr || oDT->lOnEdit() || oDB->lInStatement()) return;
  if (!bConnection()) return;
  // What was owed to the rows of the old database means nothing for the new one.
  readOwed_ = false;
  lostSave_.reset();
  bool read = oDB->lConnected();
  if (read) {
    mark_ = Mark();
    if (oDT->lOpen()) {
      oDT->Refresh(true);
    } else {
      oDT->SetOpen(true);
    }
    read = oDT->lOpen() && oDT->LastOutcome().lDone();
  }
  // The letters index follows the contact the grid now stands on.
  if (read && oDBVelmor != nullptr) DBVelmorChange(oDBVelmor, true);
  ShowConnection();
  if (!read) ReportFailure(kListNotRead, oDB->LastOutcome());
}

}  // namespace velmor
