#pragma once
// The main window's "Painel de Controle" button.

#include <QToolButton>
#include <string>
#include <string_view>

#include "ui/PopupMenu.h"
#include "ui/ReBar.h"

namespace velmor {

// A button that opens its menu below itself: a click anywhere on it, Enter or Space.
class TSplitButton : public QToolButton {
 public:
  explicit TSplitButton(TReBar* oParent);
  void SetCaption(std::string_view cCaption);
  // Breaks the caption into lines that fit the button's width.
  void SetMultiLine(bool lMultiLine);
  void SetPopupMenu(TPopupMenu* oMenu);
  const std::string& cCaption() const { return caption_; }
  bool lMultiLine() const { return multiLine_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowCaption();

  std::string caption_;
  bool multiLine_{false};
};

}  // namespace velmor
