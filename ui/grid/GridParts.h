#pragma once
// What the grid's own source files share. Users of the grid include DBBrowse.h only.

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QString>
#include <Qt>
#include <string>

#include "core/Cp1252.h"
#include "core/ScopedValue.h"
#include "data/dataset/DataSet.h"

namespace velmor {

class TDBBrowse;

// The header's sections: one per column of aCols, in the same order. It holds no rows.
class BrowseHeaderModel : public QAbstractTableModel {
 public:
  explicit BrowseHeaderModel(TDBBrowse* grid);

  int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex&, int) const override { return {}; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // aCols changed in number or order.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  TDBBrowse* grid_;
};

// A column's nAlignment as Qt draws it.
inline Qt::Alignment CellAlignment(int nAlignment) {
  switch (nAlignment) {
    case 2:
      return Qt::AlignRight | Qt::AlignVCenter;
    case 6:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// cText as it fits in nWidth pixels of a cell aligned nAlign: whole, or cut with an
// ellipsis on the side that is cut (the left of a right-aligned text).
QString FitCellText(const QFontMetrics& fm, const QString& cText, Qt::Alignment nAlign, int nWidth);

// A header text as one line (a menu entry, a screen reader's cell name).
inline QString OneLine(const std::string& cText) {
  QString s = ToUnicode(cText);
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return s;
}

// Lets screen readers see every grid as a table of the current row's cells; once per run.
void InstallGridAccessibility();

}  // namespace velmor
