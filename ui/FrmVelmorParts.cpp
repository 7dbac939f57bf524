// The toolkit pieces of the main window: picture lists, band container, toolbar, popup
// menu, split button and status bar.

#include <qdrawutil.h>

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include "core/Cp1252.h"
#include "platform/Fonts.h"
#include "ui/FrmVelmor.h"

namespace velmor {

namespace {
QString IconPath(std::string_view cName) {
  return QStringLiteral(":/velmor/icons/") + QString::fromLatin1(cName.data(), cName.size()) +
         QStringLiteral(".svg");
}

QPixmap Render(std::string_view cName, int nWidth, int nHeight, qreal dpr, bool lGrey) {
  QImage image(qRound(nWidth * dpr), qRound(nHeight * dpr), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(IconPath(cName));
  if (renderer.isValid()) {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
  }
  if (lGrey) {
    // A disabled button's picture: the same shapes in light greys.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = 128 + qGray(line[x]) / 2;
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}
}  // namespace

QIcon ProgramIcon(std::string_view cName) {
  return QIcon(IconPath(cName));
}

// --- TImageList -----------------------------------------------------------------------------

void TImageList::Add(std::string_view cName, bool lGrey) {
  Item item{std::string(cName), lGrey, QIcon()};
  for (qreal dpr : {1.0, 2.0})
    item.icon.addPixmap(Render(cName, nWidth, nHeight, dpr, lGrey));
  items_.push_back(std::move(item));
}

QIcon TImageList::Icon(int n) const {
  return n >= 1 && n <= Len() ? items_[n - 1].icon : QIcon();
}

std::string TImageList::Name(int n) const {
  return n >= 1 && n <= Len() ? items_[n - 1].cName : std::string();
}

bool TImageList::IsGrey(int n) const {
  return n >= 1 && n <= Len() && items_[n - 1].lGrey;
}

// --- TReBar -----------------------------------------------------------------------------------

namespace {
constexpr int kGripWidth = 11;
}

TReBar::TReBar(QWidget* oParent) : QWidget(oParent) {}

void TReBar::AddBand(QWidget* oChild) {
  bands_.push_back(oChild);
}

void TReBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  for (QWidget* band : bands_) {
    const QRect r = band->geometry();
    // The band's frame and the grip at its left edge.
    qDrawShadeLine(&painter, 0, r.bottom() + 1, width(), r.bottom() + 1, palette(), true);
    const int x = std::max(0, r.left() - kGripWidth + 3);
    qDrawShadeLine(&painter, x, r.top() + 3, x, r.bottom() - 3, palette(), false);
    qDrawShadeLine(&painter, x + 3, r.top() + 3, x + 3, r.bottom() - 3, palette(), false);
  }
}

// --- TToolBar ---------------------------------------------------------------------------------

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
  chevron_->setMenu(new QMenu(chevron_));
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
  if (!cut) return;
  chevron_->setGeometry(visible - kChevronWidth, 0, kChevronWidth, buttonHeight_);
  chevron_->raise();
  QMenu* menu = chevron_->menu();
  menu->clear();
  for (QToolButton* button : buttons_) {
    if (button->geometry().right() < visible - kChevronWidth) continue;
    QAction* action = menu->addAction(button->icon(), button->text());
    action->setEnabled(button->isEnabled());
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
  }
}

TToolBar::~TToolBar() = default;

QToolButton* TToolBar::AddButton(std::string_view cCaption, int nImage, Handler bAction) {
  auto* button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setFocusPolicy(Qt::TabFocus);
  QIcon icon;
  const int side = oImageList ? oImageList->nWidth : 48;
  button->setIconSize(QSize(side, oImageList ? oImageList->nHeight : 48));
  // Each mode of the button's icon comes from its own list: normal, hot, disabled.
  const auto addMode = [&](const std::unique_ptr<TImageList>& list, QIcon::Mode mode) {
    if (!list) return;
    const QIcon from = list->Icon(nImage);
    for (qreal dpr : {1.0, 2.0})
      icon.addPixmap(from.pixmap(QSize(list->nWidth, list->nHeight), dpr), mode);
  };
  addMode(oImageList, QIcon::Normal);
  addMode(oImageListHot, QIcon::Active);
  addMode(oImageListDis, QIcon::Disabled);
  button->setIcon(icon);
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
  UpdateChevron();
  return button;
}

// --- TPopupMenu -------------------------------------------------------------------------------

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

// --- TSplitButton -----------------------------------------------------------------------------

TSplitButton::TSplitButton(TReBar* oParent) : QToolButton(oParent) {
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAutoRaise(false);
  setFocusPolicy(Qt::TabFocus);
  oParent->AddBand(this);
}

void TSplitButton::SetCaption(std::string_view cCaption) {
  caption_ = std::string(cCaption);
  ShowCaption();
}

void TSplitButton::SetMultiLine(bool lMultiLine) {
  multiLine_ = lMultiLine;
  ShowCaption();
}

void TSplitButton::SetPopupMenu(TPopupMenu* oMenu) {
  popup_ = oMenu;
  setMenu(oMenu != nullptr ? oMenu->oMenu() : nullptr);
}

void TSplitButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && menu() != nullptr) {
    showMenu();
    return;
  }
  QToolButton::keyPressEvent(event);
}

void TSplitButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  ShowCaption();
}

void TSplitButton::ShowCaption() {
  const QString caption = ToUnicode(caption_);
  if (!multiLine_) {
    setText(caption);
    return;
  }
  // Words go on one line while they fit beside the drop-down arrow.
  const QFontMetrics metrics(font());
  const int room = std::max(10, width() - 24);
  QStringList lines;
  QString line;
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > room) {
      lines << line;
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.isEmpty()) lines << line;
  setText(lines.join(QLatin1Char('\n')));
}

// --- TStatusBar -------------------------------------------------------------------------------

TStatusBar::TStatusBar(QWidget* oParent) : QWidget(oParent) {}

TStatusBar::~TStatusBar() = default;

TStatusBar::Panel& TStatusBar::AddItem(std::string_view cText, int nWidth, int nImage,
                                       bool lClock) {
  panels_.push_back(Panel{std::string(cText), nWidth, nImage, lClock});
  if (lClock) {
    if (clock_ == nullptr) {
      clock_ = new QTimer(this);
      clock_->setInterval(500);
      QObject::connect(clock_, &QTimer::timeout, this, [this] { Tick(); });
      clock_->start();
    }
    Tick();
  }
  update();
  return panels_.back();
}

void TStatusBar::Tick() {
  const std::string now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString();
  bool changed = false;
  for (Panel& panel : panels_) {
    if (panel.lClock && panel.cText != now) {
      panel.cText = now;
      changed = true;
    }
  }
  if (changed) update();
}

QRect TStatusBar::PanelRect(int n) const {
  if (n < 1 || n > static_cast<int>(panels_.size())) return {};
  int x = 0;
  for (int i = 1; i < n; ++i)
    x += panels_[i - 1].nWidth;
  // The last panel takes what is left up to the right edge.
  const int w =
      n == static_cast<int>(panels_.size()) ? std::max(0, width() - x) : panels_[n - 1].nWidth;
  return QRect(x, 0, w, height());
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (panels_.empty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     ToUnicode(cText));
    return;
  }
  for (int n = 1; n <= static_cast<int>(panels_.size()); ++n) {
    const Panel& panel = panels_[n - 1];
    const QRect r = PanelRect(n).adjusted(0, 2, -2, 0);
    qDrawShadePanel(&painter, r, palette(), true, 1);
    if (oImageList && panel.nImage >= 1 && panel.nImage <= oImageList->Len()) {
      const QSize size(oImageList->nWidth, oImageList->nHeight);
      const QPixmap picture = oImageList->Icon(panel.nImage).pixmap(size, devicePixelRatioF());
      const int top = r.top() + (r.height() - size.height()) / 2;
      painter.drawPixmap(QRect(QPoint(r.left() + 2, top), size), picture);
    }
    painter.setFont(PanelFont(n));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(PanelTextRect(n), Qt::AlignVCenter | Qt::AlignLeft, ToUnicode(panel.cText));
  }
}

QRect TStatusBar::PanelTextRect(int n) const {
  if (n < 1 || n > static_cast<int>(panels_.size())) return {};
  const Panel& panel = panels_[static_cast<std::size_t>(n) - 1];
  const QRect r = PanelRect(n).adjusted(0, 2, -2, 0);
  int textLeft = r.left() + 2;
  if (oImageList && panel.nImage >= 1 && panel.nImage <= oImageList->Len())
    textLeft += oImageList->nWidth + 2;
  return QRect(textLeft, r.top(), r.right() - textLeft, r.height());
}

QFont TStatusBar::PanelFont(int n) const {
  QFont f = font();
  if (n < 1 || n > static_cast<int>(panels_.size())) return f;
  const QString text = ToUnicode(panels_[static_cast<std::size_t>(n) - 1].cText);
  const int room = PanelTextRect(n).width();
  // NOTE: the panels were laid out for a narrow system font; the date in the desktop's
  // font would lose its last digits ("Data: 24/12/202").
  while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSize() > 6)
    f.setPointSize(f.pointSize() - 1);
  return f;
}

}  // namespace velmor
