#pragma once
// The band container of the main window's top edge.

#include <QWidget>
#include <vector>

namespace velmor {

// The band container: its children are its bands, in creation order; each band shows a
// grip at its left edge.
class TReBar : public QWidget {
 public:
  explicit TReBar(QWidget* oParent);
  // The children placed in bands so far, first band first.
  const std::vector<QWidget*>& aBands() const { return bands_; }
  // Called by each child as it is made.
  void AddBand(QWidget* oChild);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QWidget*> bands_;
};

}  // namespace velmor
