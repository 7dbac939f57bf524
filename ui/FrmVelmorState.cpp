// What the main window keeps between runs: its place and size, the contacts grid's columns
// and the sort chosen by a click on a column's title.

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "core/Log.h"
#include "data/dataset/DataSet.h"
#include "ui/FrmVelmor.h"
#include "ui/WindowState.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {

QList<QRect> ScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.append(screen->availableGeometry());
  return areas;
}

TDBBrwColumn* ColumnOf(TDBBrowse& grid, const std::string& cField) {
  for (const auto& col : grid.aCols) {
    if (col->cDataField() == cField) return col.get();
  }
  return nullptr;
}

}  // namespace

void frmVelmor::RestoreState() {
  if (cStateFile.empty()) return;
  const WindowState state = ReadWindowState(cStateFile, ScreenAreas());

  if (state.oPlace) {
    resize(state.oPlace->size());
    move(state.oPlace->topLeft());
    lCentered = false;
    // Shown maximised; the place is where it goes when it is restored.
    if (state.lMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  }

  TDBBrowse& grid = *oDBVelmor;
  if (!state.aColumns.empty()) {
    // Columns the file names come first, in its order and at its widths; a field the table
    // no longer has is passed over, and a new one keeps its place after them.
    std::size_t at = 1;
    for (const RememberedColumn& remembered : state.aColumns) {
      TDBBrwColumn* col = ColumnOf(grid, remembered.cField);
      if (col == nullptr) continue;
      grid.aCols.Move(grid.aCols.IndexOf(col), at++);
      col->nWidth = remembered.nWidth;
      col->lVisible = remembered.lVisible;
    }
    // The grid always shows a column; a file that hides them all hides none.
    if (std::none_of(grid.aCols.begin(), grid.aCols.end(),
                     [](const auto& col) { return col->lVisible; })) {
      for (const auto& col : grid.aCols)
        col->lVisible = !col->cDataField().empty() && col->oDataField() != nullptr;
    }
    grid.nColSel = 1;
    grid.UpdateColumns();
  }

  if (state.nSort != 0) {
    TDBBrwColumn* col = ColumnOf(grid, state.cSortField);
    // NOTE: the grid's sort turns the column's direction round, as a click on its title
    // does: to come out in the remembered direction it starts from the other one.
    if (col != nullptr) grid.Sort(col, -state.nSort);
    if (col == nullptr || col->nSort != state.nSort) {
      LOGDEBUG("velmor: window state " + cStateFile + ": the contacts could not be sorted by " +
               state.cSortField);
    } else if (oDT != nullptr) {
      // The first contact in that order is current, as the first read one is on any start.
      oDT->GoTop(false);
      grid.Refresh(true);
    }
  }
}

bool frmVelmor::SaveState() const {
  if (cStateFile.empty()) return false;
  WindowState state;
  if (isMaximized() || isFullScreen()) {
    // The place it had before, where it goes when restored: normalGeometry() is the client
    // area, and the frame stands where it stands now.
    const QRect normal = normalGeometry();
    const QPoint frame = geometry().topLeft() - pos();
    if (normal.isValid()) {
      state.oPlace = QRect(normal.topLeft() - frame, normal.size());
    } else {
      state.oPlace = QRect(pos(), size());
    }
    state.lMaximized = isMaximized();
  } else {
    state.oPlace = QRect(pos(), size());
  }
  state.oPlace = TitleBarOnScreen(*state.oPlace, ScreenAreas());
  for (const auto& col : oDBVelmor->aCols) {
    if (col->cDataField().empty()) continue;
    state.aColumns.push_back({col->cDataField(), col->nWidth, col->lVisible});
    if (col->nSort != 0 && state.nSort == 0) {
      state.cSortField = col->cDataField();
      state.nSort = col->nSort;
    }
  }
  return WriteWindowState(cStateFile, state);
}

}  // namespace velmor
