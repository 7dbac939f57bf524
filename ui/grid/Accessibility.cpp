// Screen readers see the grid as a table whose children are the cells of the current row,
// and hear each move as a change of its value.

#include <QAccessible>
#include <QAccessibleWidget>
#include <vector>

#include "core/Cp1252.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"

namespace velmor {

namespace {

class BrowseCellAccessible : public QAccessibleInterface {
 public:
  BrowseCellAccessible(TDBBrowse* grid, int nCol) : grid_(grid), col_(nCol) {}
  bool isValid() const override {
    return grid_ != nullptr && col_ >= 1 && col_ <= static_cast<int>(grid_->aCols.size());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(grid_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    TDBBrwColumn& col = grid_->aCols[static_cast<std::size_t>(col_)];
    if (t == QAccessible::Name) return OneLine(col.cHeader);
    if (t == QAccessible::Value || t == QAccessible::Description) {
      return ToUnicode(col.DisplayText()).trimmed();
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !isValid() || !grid_->aCols[static_cast<std::size_t>(col_)].lVisible;
    s.selected = isValid() && col_ == grid_->nColSel;
    return s;
  }

 private:
  TDBBrowse* grid_;
  int col_;
};

class BrowseAccessible : public QAccessibleWidget {
 public:
  explicit BrowseAccessible(TDBBrowse* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~BrowseAccessible() override {
    for (QAccessible::Id id : cells_)
      QAccessible::deleteAccessibleInterface(id);
  }
  TDBBrowse* grid() const { return static_cast<TDBBrowse*>(widget()); }
  int childCount() const override { return static_cast<int>(grid()->aCols.size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    while (static_cast<int>(cells_.size()) <= index) {
      auto* cell = new BrowseCellAccessible(grid(), static_cast<int>(cells_.size()) + 1);
      cells_.push_back(QAccessible::registerAccessibleInterface(cell));
    }
    return QAccessible::accessibleInterface(cells_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (QAccessible::accessibleInterface(cells_[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || t == QAccessible::Description) return grid()->CurrentRowText();
    return QAccessibleWidget::text(t);
  }

 private:
  mutable std::vector<QAccessible::Id> cells_;
};

QAccessibleInterface* BrowseAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("velmor::TDBBrowse")) {
    if (auto* grid = qobject_cast<TDBBrowse*>(object)) return new BrowseAccessible(grid);
  }
  return nullptr;
}

}  // namespace

void InstallGridAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(BrowseAccessibleFactory);
    return true;
  }();
  static_cast<void>(installed);
}

void TDBBrowse::NotifyAccessible() {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(this, CurrentRowText());
  QAccessible::updateAccessibility(&event);
}

QString TDBBrowse::CurrentRowText() {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || nLen < 1) return {};
  QStringList parts;
  for (const auto& col : aCols) {
    if (!col->lVisible) continue;
    parts << OneLine(col->cHeader) + QLatin1String(": ") + ToUnicode(col->DisplayText()).trimmed();
  }
  return parts.join(QLatin1String(", "));
}

}  // namespace velmor
