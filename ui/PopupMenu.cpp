#include "ui/PopupMenu.h"

#include <QAction>
#include <QMenu>

#include "core/Cp1252.h"

namespace velmor {

TPopupMenu::TPopupMenu(QWidget* oParent, int nStyle) : nStyle(nStyle), menu_(new QMenu(oParent)) {}

TPopupMenu::~TPopupMenu() {
  delete menu_;
}

TMenuItem* TPopupMenu::AddItem(std::string_view cCaption, std::string_view cCargo,
                               TMenuItem::Handler bAction) {
  auto item = std::make_unique<TMenuItem>();
  item->cCaption = std::string(cCaption);
  item->Cargo = std::string(cCargo);
  item->bAction = std::move(bAction);
  item->oAction = menu_->addAction(ToUnicode(cCaption));
  TMenuItem* raw = item.get();
  QObject::connect(raw->oAction, &QAction::triggered, menu_, [this, raw] {
    if (raw->bAction) raw->bAction(raw, this);
  });
  items_.push_back(std::move(item));
  return raw;
}

}  // namespace velmor
