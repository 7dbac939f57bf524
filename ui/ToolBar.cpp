#include "ui/ToolBar.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <algorithm>

#include "core/Cp1252.h"
#include "platform/Fonts.h"

namespace velmor {

TToolBar::TToolBar(TReBar* oParent, int nButtonWidth, int nButtonHeight)
    : QWidget(oParent), buttonWidth_(nButtonWidth), buttonHeight_(nButtonHeight) {
  oParent->AddBand(this);
  // NOTE: the nine buttons are wider than the window's client area in most desktop fonts,
  // so the band container cuts the last ones off, "Fechar" among them. As a band container
  // does, a chevron at the visible edge then offers the buttons that cannot be seen.
  chevron_ = new QToolButton(this);
  chevron_->setAutoRaise(true);
  chevron_->setArrowType(Qt::RightArrow);
  chevron_->setPopupMode(QToolButton::InstantPopup);
  chevron_->setToolTip(QStringLiteral("Mais botões"));
  // An arrow has no text for a screen reader to say; Tab reaches it like the buttons.
  chevron_->setAccessibleName(chevron_->toolTip());
  chevron_->setFocusPolicy(Qt::TabFocus);
  chevron_->setMenu(new QMenu(chevron_));
  chevron_->menu()->setAccessibleName(chevron_->toolTip());
  chevron_->hide();
  oParent->installEventFilter(this);
}

bool TToolBar::eventFilter(QObject* oWatched, QEvent* oEvent) {
  if (oWatched == parentWidget() && oEvent->type() == QEvent::Resize) UpdateChevron();
  return QWidget::eventFilter(oWatched, oEvent);
}

void TToolBar::UpdateChevron() {
  constexpr int kChevronWidth = 14;
  const int visible = std::min(width(), parentWidget()->width() - x());
  const bool cut = !buttons_.empty() && buttons_.back()->geometry().right() >= visible;
  chevron_->setVisible(cut);
  QMenu* menu = chevron_->menu();
  menu->clear();
  // NOTE: a button that would reach under the chevron is not shown at all: half a button
  // with the chevron over its end looked like a button of its own and took clicks meant
  // for the chevron. It is offered in the chevron's menu instead.
  const int room = cut ? visible - kChevronWidth : visible;
  for (QToolButton* button : buttons_) {
    const bool fits = button->geometry().right() < room;
    button->setVisible(fits);
    if (fits) continue;
    QAction* action = menu->addAction(button->icon(), button->text());
    action->setEnabled(button->isEnabled());
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
  }
  if (!cut) return;
  chevron_->setGeometry(visible - kChevronWidth, 0, kChevronWidth, buttonHeight_);
  chevron_->raise();
}

TToolBar::~TToolBar() = default;

QToolButton* TToolBar::AddButton(std::string_view cCaption, int nImage, Handler bAction) {
  auto* button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setFocusPolicy(Qt::TabFocus);
  const int side = oImageList ? oImageList->nWidth : 48;
  button->setIconSize(QSize(side, oImageList ? oImageList->nHeight : 48));
  // Each mode of the button's icon comes from its own list: normal, hot, disabled.
  const auto from = [nImage](const std::unique_ptr<TImageList>& list) {
    return list ? list->Icon(nImage) : QIcon();
  };
  if (oImageList)
    button->setIcon(ModeIcon(from(oImageList), from(oImageListHot), from(oImageListDis)));
  // The "&" of the caption marks the access key (Alt + letter clicks the button).
  button->setText(ToUnicode(cCaption));
  int x = 0;
  for (QToolButton* b : buttons_)
    x += b->width();
  // NOTE: the buttons were drawn 60 pixels wide for a narrow system font. A caption wider
  // than that in the desktop's font is drawn a point smaller (down to 6 points) instead of
  // widening its button: wider buttons pushed the last ones, "Fechar" among them, past the
  // toolbar's and the window's right edge, where no click could reach them.
  FitCaption(button, buttonWidth_);
  const int width = std::max(buttonWidth_, button->sizeHint().width());
  button->setGeometry(x, 0, width, buttonHeight_);
  if (bAction) {
    QObject::connect(button, &QToolButton::clicked, button,
                     [button, bAction = std::move(bAction)] { bAction(button); });
  }
  buttons_.push_back(button);
  // The chevron follows the buttons it stands for.
  QWidget::setTabOrder(button, chevron_);
  UpdateChevron();
  return button;
}

}  // namespace velmor
