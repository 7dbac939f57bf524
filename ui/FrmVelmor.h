#pragma once
// The main window: the contacts grid beside the index of initial letters, the band with
// the command toolbar and the "Painel de Controle" button above them, and the status bar
// with the date, a clock and the connection state below. Built once by start-up; it stays
// until the program quits (its close request asks first).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Value.h"
#include "ui/ImageList.h"
#include "ui/PopupMenu.h"
#include "ui/ReBar.h"
#include "ui/SplitButton.h"
#include "ui/StatusBar.h"
#include "ui/ToolBar.h"

namespace velmor {

class TDBBrowse;
class TDataSet;
class TMemDataSet;
class TDataSource;

// The server condition that finds names beginning with cSeek: the text without its leading
// and trailing blanks, every backslash doubled for LIKE (so a backslash matches itself) and
// then escaped for the literal, so no quote can end it. "%" and "_" stay wildcards.
std::string SearchCondition(std::string_view cSeek);

class frmVelmor : public QWidget {
 public:
  // oDB is the program's data source; the contact table dataset is made from it here.
  explicit frmVelmor(TDataSource& oDB);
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
  // Letters typed in the contact grid: the first name beginning with them becomes current,
  // as the search command finds it; a text that finds nothing keeps the contact. The text
  // is shown in the status bar until the grid drops it.
  Value DBVelmorSeek(TDBBrowse* oSender, const std::string& cSeek);
  void DBVelmorSeekEnd(TDBBrowse* oSender);
  // The status bar's first panel when no search is shown in it.
  static std::string DatePanelText();
  // Asks before the program ends; false keeps the window (Yes quits and never returns).
  bool FormClose(QObject* oSender, bool lClose);

  // --- Class data ---------------------------------------------------------------------------
  TDataSource* oDB;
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
