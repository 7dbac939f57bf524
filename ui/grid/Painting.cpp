// Painting: the grid draws only the lines the viewport shows, walking the dataset from its
// current row and back.

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "core/Cp1252.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"

namespace velmor {

namespace {

constexpr int kCellPadding = 3;

// Draws the lines of one paint: which columns cross the viewport is worked out once, then
// each line draws its cells and its record-selector mark.
class LinePainter {
 public:
  LinePainter(TDBBrowse& grid, QPainter& p, const QRect& dirty, int nSelWidth, bool lRowMarquee);
  // nLine from 1; lCurrent: the line shows the current row; lSelected: its row is one of
  // the rows selected.
  void Draw(int nLine, bool lCurrent, bool lSelected = false);

 private:
  struct Cell {
    TDBBrwColumn* col;
    int index;
    int x;
    int width;
  };
  void DrawCells(int y, bool lCurrent, bool lSelected);
  void DrawSelector(int y, bool lCurrent);

  TDBBrowse& grid_;
  QPainter& p_;
  const QPalette& pal_;
  const QRect dirty_;
  const int h_;
  const int width_;
  const int selW_;
  const bool rowMarquee_;
  std::vector<Cell> cells_;
  int dataRight_{0};
  const QPen gridPen_;
  const QPen textPen_;
  const QPen highPen_;
  const QBrush highBrush_;
};

LinePainter::LinePainter(TDBBrowse& grid, QPainter& p, const QRect& dirty, int nSelWidth,
                         bool lRowMarquee)
    : grid_(grid),
      p_(p),
      pal_(grid.palette()),
      dirty_(dirty),
      h_(grid.nRowHeight()),
      width_(grid.viewport()->width()),
      selW_(nSelWidth),
      rowMarquee_(lRowMarquee),
      gridPen_(pal_.color(QPalette::Mid)),
      textPen_(pal_.color(QPalette::Text)),
      highPen_(pal_.color(QPalette::HighlightedText)),
      highBrush_(pal_.brush(QPalette::Highlight)) {
  int x = selW_ - grid.horizontalScrollBar()->value();
  for (std::size_t c = 1; c <= grid.aCols.size(); ++c) {
    TDBBrwColumn& col = grid.aCols[c];
    if (!col.lVisible) continue;
    const int shown = grid.ShownWidth(col);
    if (x + shown > selW_ && x < width_) cells_.push_back({&col, static_cast<int>(c), x, shown});
    x += shown;
  }
  dataRight_ = std::min(width_, x);
}

void LinePainter::Draw(int nLine, bool lCurrent, bool lSelected) {
  const int y = (nLine - 1) * h_;
  if (y > dirty_.bottom() || y + h_ <= dirty_.top()) return;
  DrawCells(y, lCurrent, lSelected);
  if (selW_ > 0) DrawSelector(y, lCurrent);
}

void LinePainter::DrawCells(int y, bool lCurrent, bool lSelected) {
  p_.setClipRect(QRect(selW_, y, width_ - selW_, h_));
  for (const Cell& cell : cells_) {
    const QRect r(cell.x, y, cell.width, h_);
    const bool high = lSelected || (lCurrent && (rowMarquee_ || cell.index == grid_.nColSel));
    if (high) p_.fillRect(r, highBrush_);
    // Among selected rows the current cell keeps a frame of its own.
    if (lSelected && lCurrent && (rowMarquee_ || cell.index == grid_.nColSel)) {
      p_.setPen(QPen(pal_.color(QPalette::HighlightedText), 1, Qt::DotLine));
      p_.drawRect(r.adjusted(1, 1, -2, -2));
    }
    p_.setPen(high ? highPen_ : textPen_);
    const QRect textRect = r.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const Qt::Alignment align = CellAlignment(cell.col->nAlignment);
    p_.drawText(
        textRect, align | Qt::TextSingleLine,
        FitCellText(p_.fontMetrics(), ToUnicode(cell.col->DisplayText()), align, textRect.width()));
    p_.setPen(gridPen_);
    p_.drawLine(r.right(), y, r.right(), y + h_ - 1);
  }
  p_.setPen(gridPen_);
  p_.drawLine(selW_, y + h_ - 1, dataRight_ - 1, y + h_ - 1);
  p_.setClipping(false);
}

void LinePainter::DrawSelector(int y, bool lCurrent) {
  const QRect sel(0, y, selW_, h_);
  p_.setPen(pal_.color(QPalette::Mid));
  p_.drawLine(sel.left(), sel.bottom(), sel.right(), sel.bottom());
  p_.drawLine(sel.right(), sel.top(), sel.right(), sel.bottom());
  TBrwRecSel& recSel = grid_.oRecSel;
  QString mark;
  if (recSel.OnGetData) {
    const Value given = recSel.OnGetData(&recSel, std::string(), Value(), lCurrent);
    if (given.IsText()) mark = ToUnicode(given.AsText());
  }
  if (!mark.isEmpty()) {
    p_.setPen(pal_.color(QPalette::ButtonText));
    p_.drawText(sel, Qt::AlignCenter, mark);
  } else if (lCurrent && (grid_.nEditMode == 2 || grid_.nEditMode == 3)) {
    p_.setPen(pal_.color(QPalette::Highlight));
    p_.drawText(sel, Qt::AlignCenter, QStringLiteral("*"));
  } else if (lCurrent && recSel.lRecordPointer) {
    const int cx = sel.center().x();
    const int cy = sel.center().y();
    const int s = std::max(3, h_ / 4);
    const QPolygon arrow(
        {QPoint(cx - s / 2, cy - s), QPoint(cx - s / 2, cy + s), QPoint(cx + s / 2 + 1, cy)});
    p_.setPen(Qt::NoPen);
    p_.setBrush(highBrush_);
    p_.drawPolygon(arrow);
    p_.setBrush(Qt::NoBrush);
  }
}

}  // namespace

QString FitCellText(const QFontMetrics& fm, const QString& cText, Qt::Alignment nAlign,
                    int nWidth) {
  // A cut must be seen as a cut: a code that lost its leading digits would read as another
  // code. The ellipsis goes where the text runs out of the cell.
  if (fm.horizontalAdvance(cText) <= nWidth) return cText;
  // Numbers come padded with blanks; those go first, so a value that fits without them is
  // not cut at all.
  const QString text = cText.trimmed();
  const Qt::TextElideMode mode = nAlign.testFlag(Qt::AlignRight) ? Qt::ElideLeft : Qt::ElideRight;
  return fm.elidedText(text, mode, std::max(0, nWidth));
}

QString TDBBrowse::CellText(int nLine, int nCol) {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || nCol < 1 ||
      nCol > static_cast<int>(aCols.size()) || nLine < 1 || nLine > FilledLines()) {
    return {};
  }
  TDBBrwColumn& col = aCols[static_cast<std::size_t>(nCol)];
  if (nLine == nRowSel) return ToUnicode(col.DisplayText());
  ScopedValue silent(dataSet_->lUpdLinked, false);  // the grid's own walk is not announced
  const long long mark = BookMark();
  QString text;
  if (Skip(nLine - nRowSel) == nLine - nRowSel) text = ToUnicode(col.DisplayText());
  BookMark(mark);
  return text;
}

void TDBBrowse::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect dirty = event->rect();
  p.fillRect(dirty, palette().base());
  const int selW = DataLeft();
  if (selW > 0) p.fillRect(QRect(0, 0, selW, viewport()->height()), palette().button());

  TDataSet* ds = dataSet_;
  if (ds == nullptr || !ds->lOpen() || nLen < 1 || DisplayedCount() == 0) return;
  // NOTE: at the end position (after a search that found nothing, say) no row is current,
  // but the rows are all still there: the last ones are shown, none highlighted, rather
  // than an empty grid that looks as if the contacts were gone.
  const bool atEnd = ds->Eof();
  if (atEnd && ds->RecCount() < 1) return;
  LinePainter painter(*this, p, dirty, selW, RowMarquee());

  // Walk from the current row over the visible lines only, silently, and come back.
  const int lines = nRowCount();
  ScopedValue silent(ds->lUpdLinked, false);  // the grid's own walk is not announced
  const long long mark = BookMark();
  int current = std::clamp(nRowSel, 1, lines);
  if (atEnd) {
    ds->GoBottom(false);
    current = static_cast<int>(std::min<long long>(lines, nLen));
  }
  long long back = 0;
  if (current > 1) back = -Skip(-(current - 1));
  if (back < current - 1) {
    // Fewer rows precede than the line says: the first row goes on line 1.
    current = static_cast<int>(back) + 1;
    if (!atEnd) nRowSel = current;
  }
  const bool selecting = nSelected() > 0;
  for (int line = 1;; ++line) {
    painter.Draw(line, !atEnd && line == current, selecting && IsSelected(CurrentKey()));
    if (line >= lines || Skip(1) != 1) break;
  }
  BookMark(mark);
}

}  // namespace velmor
