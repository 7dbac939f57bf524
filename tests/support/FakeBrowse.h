#pragma once
// A grid as a dataset sees it when the grid has no window: it counts its repaints and
// offers the columns of its filter bar.

#include <vector>

#include "data/dataset/DataBrowse.h"

namespace velmor::testing {

class FakeBrowse : public TDataBrowse {
 public:
  bool HasWindow() const override { return false; }
  void DrawLine() override {}
  void DSNavigate(int, const Value&, const Value&) override {}
  void Refresh(bool) override { ++refreshes; }
  void DataSetOpened(TDataSet*) override {}
  void ResetDataFields() override {}
  void BindDataFields() override {}
  void DataSetGone(TDataSet*) override {}
  std::vector<BrowseFilter> FilterColumns() const override { return columns; }

  std::vector<BrowseFilter> columns;
  int refreshes{0};
};

}  // namespace velmor::testing
