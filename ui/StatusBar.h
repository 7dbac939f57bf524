#pragma once
// The main window's status bar.

#include <QFont>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ImageList.h"

class QTimer;

namespace velmor {

// The status bar: panels of given widths, each with a picture of the bar's list; the last
// panel stretches to the right edge. A clock panel shows the time as hh:mm:ss, renewed
// every 500 ms.
class TStatusBar : public QWidget {
 public:
  struct Panel {
    std::string cText;  // Windows-1252
    int nWidth{100};
    int nImage{0};  // from 1 in oImageList; 0 none
    bool lClock{false};
  };

  explicit TStatusBar(QWidget* oParent);
  ~TStatusBar() override;

  // The text of the single-text mode (not used while there are panels).
  std::string cText;
  std::unique_ptr<TImageList> oImageList;

  // A new panel at the right; a clock panel's text is replaced by the time at once.
  Panel& AddItem(std::string_view cText, int nWidth = 100, int nImage = 0, bool lClock = false);
  const std::vector<Panel>& aItems() const { return panels_; }
  // Replaces panel n's (from 1) text and picture and draws it at once; nothing for a panel
  // that does not exist.
  void SetItem(int n, std::string_view cText, int nImage);
  // The panel n (from 1) as drawn: left edge and width in pixels.
  QRect PanelRect(int n) const;
  // Where panel n's text is drawn, and in which font: a text wider than its panel in the
  // desktop's font is drawn smaller (down to 6 points) rather than cut off.
  QRect PanelTextRect(int n) const;
  QFont PanelFont(int n) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Tick();

  std::vector<Panel> panels_;
  QTimer* clock_{nullptr};
};

}  // namespace velmor
