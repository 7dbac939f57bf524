#pragma once
// The main window's command toolbar.

#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/ImageList.h"
#include "ui/ReBar.h"

namespace velmor {

// A toolbar of flat buttons with the picture above the caption. The three picture lists
// give each button its normal, hot (under the mouse) and disabled look.
class TToolBar : public QWidget {
 public:
  using Handler = std::function<void(QObject* oSender)>;

  TToolBar(TReBar* oParent, int nButtonWidth, int nButtonHeight);
  ~TToolBar() override;

  // Set before the buttons are added; the toolbar does not own them beyond its life.
  std::unique_ptr<TImageList> oImageList;
  std::unique_ptr<TImageList> oImageListHot;
  std::unique_ptr<TImageList> oImageListDis;

  // A new button at the right of the others; "&" in the caption marks the access key.
  // nImage counts from 1 in the three lists.
  QToolButton* AddButton(std::string_view cCaption, int nImage, Handler bAction);
  const std::vector<QToolButton*>& aButtons() const { return buttons_; }
  // The chevron at the right edge of the visible part, shown while buttons lie beyond it;
  // its menu clicks them.
  QToolButton* oChevron() const { return chevron_; }

 protected:
  bool eventFilter(QObject* oWatched, QEvent* oEvent) override;

 private:
  // Shows the chevron when the band container cuts buttons off, and lists those buttons.
  void UpdateChevron();

  std::vector<QToolButton*> buttons_;
  QToolButton* chevron_{nullptr};
  int buttonWidth_;
  int buttonHeight_;
};

}  // namespace velmor
