#pragma once
// A popup menu whose items carry a free text.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QAction;
class QWidget;

namespace velmor {

class TPopupMenu;

// One item of a popup menu: a caption, a click handler and a free text (Cargo).
struct TMenuItem {
  using Handler = std::function<void(TMenuItem* oSender, TPopupMenu* oMenu)>;

  std::string cCaption;  // Windows-1252
  std::string Cargo;     // Windows-1252
  Handler bAction;
  QAction* oAction{nullptr};
};

// A popup menu. nStyle names the toolkit's drawing style (0 the system's plain menu); this
// program's one style draws as the desktop's menus do.
class TPopupMenu {
 public:
  TPopupMenu(QWidget* oParent, int nStyle);
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  TMenuItem* AddItem(std::string_view cCaption, std::string_view cCargo,
                     TMenuItem::Handler bAction);
  const std::vector<std::unique_ptr<TMenuItem>>& aItems() const { return items_; }
  QMenu* oMenu() const { return menu_; }
  const int nStyle;

 private:
  QMenu* menu_;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

}  // namespace velmor
