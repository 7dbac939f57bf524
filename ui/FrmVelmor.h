#pragma once
// The main window: the contacts grid beside the index of initial letters, the band with
// the command toolbar and the "Painel de Controle" button above them, and the status bar
// with the date, a clock and the connection state below. Built once by start-up; it stays
// until the program quits (its close request asks first).
//
// Also the few toolkit pieces only this window uses: picture lists made from the
// program's icons, the band container, the toolbar, the split button, the popup menu whose
// items carry a free text, and the status bar with its panels.

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

class QMenu;
class QAction;
class QTimer;

namespace velmor {

class TDBBrowse;
class TDataSet;
class TMemDataSet;
class TMariaDBDataSource;

// The server condition that finds names beginning with cSeek: the text without its leading
// and trailing blanks, every backslash doubled for LIKE (so a backslash matches itself) and
// then escaped for the literal, so no quote can end it. "%" and "_" stay wildcards.
std::string SearchCondition(std::string_view cSeek);

// One of the program's icons by name ("GroupAdd"), compiled in as SVG artwork.
QIcon ProgramIcon(std::string_view cName);

// Pictures of one size made from the program's icons by name. Each picture is rendered
// for device pixel ratios 1 and 2, so it stays sharp on a scaled screen.
class TImageList {
 public:
  TImageList(int nWidth, int nHeight) : nWidth(nWidth), nHeight(nHeight) {}

  // Adds the named icon; lGrey adds a grey copy (the picture of a disabled button).
  void Add(std::string_view cName, bool lGrey = false);
  int Len() const { return static_cast<int>(items_.size()); }
  // The picture n (from 1), as an icon with its 1x and 2x pixmaps; an empty icon outside
  // 1..Len().
  QIcon Icon(int n) const;
  // The name the picture n was made from; "" outside 1..Len().
  std::string Name(int n) const;
  bool IsGrey(int n) const;

  const int nWidth;
  const int nHeight;

 private:
  struct Item {
    std::string cName;
    bool lGrey{false};
    QIcon icon;
  };
  std::vector<Item> items_;
};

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
  TPopupMenu* oPopupMenu() const { return popup_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowCaption();

  std::string caption_;
  bool multiLine_{false};
  TPopupMenu* popup_{nullptr};
};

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

class frmVelmor : public QWidget {
 public:
  // oDB is the program's data source; the contact table dataset is made from it here.
  explicit frmVelmor(TMariaDBDataSource& oDB);
  ~frmVelmor() override;

  // CreateForm(true), then FormInitialize; the caller shows the window afterwards.
  frmVelmor* New();
  // Centred on the screen.
  void Show();
  frmVelmor* CreateForm(bool lCreate);
  // Connects (or reports "Nao conectou com o BD" and quits), opens the contacts, binds the
  // grid, adds the status panels and the letter rows.
  void FormInitialize(QObject* oSender);

  // --- Commands -----------------------------------------------------------------------------
  void oBtNovoClick(QObject* oSender);
  void oBtEditarClick(QObject* oSender);
  void oBtApagarClick(QObject* oSender);
  void oBtPesquisarClick(QObject* oSender);
  void oBtImprimirClick(QObject* oSender);
  void ToolBar1Item12Click(QObject* oSender);
  void SobreClick(QObject* oSender);
  void ExecOpcMenu(TMenuItem* oSender, TPopupMenu* oMenu);
  // Moves the letter index to the current contact's initial.
  void DBVelmorChange(TDBBrowse* oSender, bool lBookMarkChanged);
  void DBVelmorDblClick(TDBBrowse* oSender, int nKeys, int nCol, int nRow);
  // Asks before the program ends; false keeps the window (Yes quits and never returns).
  bool FormClose(QObject* oSender, bool lClose);

  // --- Class data ---------------------------------------------------------------------------
  TMariaDBDataSource* oDB;
  // The contact table, owned by the data source.
  TDataSet* oDT{nullptr};

  // --- Components (owned by the window) -----------------------------------------------------
  std::unique_ptr<TMemDataSet> oMemLetras;
  std::unique_ptr<TPopupMenu> oPopupMenu1;
  TDBBrowse* oDBVelmor{nullptr};
  TDBBrowse* oDBLetra{nullptr};
  TReBar* oReBar1{nullptr};
  TToolBar* oToolBar1{nullptr};
  TSplitButton* oSplitButton1{nullptr};
  TStatusBar* oStatusBarMain{nullptr};
  // Declared, never created.
  QWidget* oHyperLink1{nullptr};

  // The caption, Windows-1252.
  std::string cText;
  bool lCentered{true};
  bool lMinimizeBox{false};
  bool lMaximizeBox{false};
  // What quit does; the program's quit unless a test puts something else here.
  std::function<void()> bQuit;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateGrids();
  void PlaceAtEdges();
};

}  // namespace velmor
