#pragma once
// The page-range question of the print preview: first and last page, each within the
// document's pages.

#include <QDialog>
#include <optional>
#include <utility>

class QSpinBox;

namespace velmor {

class TPreviewRange : public QDialog {
  Q_OBJECT

 public:
  // nPages >= 1; the boxes start at 1 and nPages.
  TPreviewRange(int nPages, QWidget* parent);

  QSpinBox* oFirst{nullptr};
  QSpinBox* oLast{nullptr};

  // Shows the dialog modally; the two values when confirmed, nothing when cancelled.
  static std::optional<std::pair<int, int>> Ask(int nPages, QWidget* parent);
};

}  // namespace velmor
