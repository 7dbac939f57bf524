#pragma once
// The side of a grid that its dataset talks to. A dataset serves exactly one grid (its
// oDBBrowse, the one bound last); the grid widget implements this interface, so the data
// layer neither knows the grid's class nor includes a widget header.
//
// Binding is the grid's business: it sets the dataset's oDBBrowse to itself when it binds
// and back to nullptr when it unbinds or is destroyed.

#include <string>
#include <vector>

#include "core/Value.h"

namespace velmor {

class TDataField;
class TDataSet;

// One column of the grid's filter bar with a filter text.
struct BrowseFilter {
  TDataField* oField{nullptr};  // the field the column shows
  std::string cFilter;          // what the user typed
  std::string cFilterEval;      // the column's own condition template; "" for none
};

class TDataBrowse {
 public:
  virtual ~TDataBrowse() = default;

  // The grid has a window; without one the dataset does not ask it to draw.
  virtual bool HasWindow() const = 0;
  // Before a move: the current row is redrawn as it leaves.
  virtual void DrawLine() = 0;
  // After a move or change (the codes of data/dataset/Notify.h).
  virtual void DSNavigate(int nOperation, const Value& Param1, const Value& Param2) = 0;
  // Repaints; with lTop from the first row (after the dataset closed, or its rows were
  // replaced); without, after a new row took its place among the others (before the
  // dataset's notice of it).
  virtual void Refresh(bool lTop) = 0;
  // The dataset opened: the grid assigns it to itself again, which builds its columns.
  virtual void DataSetOpened(TDataSet* oDataSet) = 0;
  // The dataset is closing or dropping its fields: each column's field becomes its name.
  virtual void ResetDataFields() = 0;
  // A calculated field was added: columns that hold only a name are bound again by it.
  virtual void BindDataFields() = 0;
  // The dataset is being destroyed: the grid unbinds and must not touch it afterwards.
  virtual void DataSetGone(TDataSet* oDataSet) = 0;
  // The filter bar's columns that have a filter text, in column order.
  virtual std::vector<BrowseFilter> FilterColumns() const { return {}; }

  // The dataset's filter as it was when the grid was bound (the base filter).
  std::string cOrgFilter;
};

}  // namespace velmor
