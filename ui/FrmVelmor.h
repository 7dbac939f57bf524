#pragma once
// The main window: the contacts grid beside the index of initial letters, the band with
// the command toolbar and the "Painel de Controle" button above them, and the status bar
// with the date, a clock and the connection state below. Built once by start-up; it stays
// until the program quits (its close request asks first).

#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Outcome.h"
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
class TNovoContato;
class PacedUpdate;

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
  // "Desfazer" (Ctrl+Z): undoes the latest delete or import not undone yet, newest first.
  // Deleted contacts come back with their codes; an import's contacts are taken away again.
  // When that is no longer possible as it was (a code used again, an imported contact
  // changed since) a box says so and nothing changes; the step is then forgotten.
  void Desfazer();
  // After an import that added aRows (whole rows as read right after it): Ctrl+Z takes them
  // away again, while none of them was changed.
  void RememberImport(const Value& aRows);
  // How many steps Ctrl+Z can undo.
  std::size_t nUndoSteps() const { return undo_.size(); }
  // The rows selected in the contacts grid, whole and in the grid's order, when more than
  // one is; else none (the commands then act on the current contact).
  Value SelectedRows();
  // "name (código n)" of a contact's row, as the questions name it.
  std::string ContactLine(const Value& aRow) const;
  // How long the status bar tells what was deleted, in milliseconds.
  static constexpr int kNoticeMs = 6000;
  // Asks before the program ends; false keeps the window (Yes quits and never returns).
  bool FormClose(QObject* oSender, bool lClose);

  // --- The server behind the window -----------------------------------------------------
  // Reads the contacts again when the table on the server changed since they were read
  // (another desktop's change), keeping the current contact. Never while a command's
  // statement is under way, a box, dialog or menu is open or a name is being typed: it
  // then comes back once that has ended. Runs when the window becomes active again and
  // every kIdleCheckMs while it is idle.
  void CheckForChanges();
  // A command, a statement, a wait for the server, an edit, or a box, dialog or menu is
  // under way: no command may start (ui/CommandScope.h). Every such state is listed here.
  bool lBusy() const;
  // Nothing is under way that a statement of the window's own could cut into: not busy,
  // and no name is being typed into the grid.
  bool lIdle() const;
  static constexpr int kIdleCheckMs = 30000;
  // How soon a check that found the window busy looks again.
  static constexpr int kBusyRetryMs = 1000;
  // Waits for every row of the list (the wait cursor and the count showing); false, with
  // the offer to read again, when the list is not whole.
  bool WholeList();
  // Takes the window's handlers off the data source and forgets it.
  void ReleaseDataSource();
  // The details table could not be made (cReason: the server's answer): contacts are kept
  // without details, and the status bar says so.
  void DetailsUnavailable(const std::string& cReason);
  bool lDetails() const { return details_; }
  // The contacts grid's columns of the first phone and the first e-mail ("Telefone",
  // "E-mail"): hidden until the header's menu shows them. Their values are read for the
  // rows painted only, once per contact, and read again after the contacts are.
  static constexpr const char* kDetailColumns[] = {contact::kPhone, contact::kEmail};

  // --- Remembered between runs (ui/WindowState.h) -------------------------------------------
  // The user's state file; "" remembers nothing, and the window opens as laid out here.
  std::string cStateFile;
  // After New, before Show: puts back the place and size the file remembers (unless it is
  // off every screen), the contacts grid's column order and widths, and its sort, applied
  // through the grid's own sort so that the rows really are in that order.
  void RestoreState();
  // Writes the place, size, columns and sort the window has now; false when it could not
  // (the debug log says why). Runs when the user confirms the program's end.
  bool SaveState() const;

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
  // Asks for the server's settings, filled with those in use; true once the data source
  // was given the ones the user chose, which the next start reads as well; false when the
  // user gave up. Offered by the contacts grid's menu and by a connection that failed;
  // empty: neither offers it.
  std::function<bool()> bConnection;
  // The menu's "Conexão com o banco de dados…": bConnection, then the contacts of the
  // database now in use, the first one current.
  void ConnectionClick(QObject* oSender);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter in the contacts grid: "Editar".
  bool eventFilter(QObject* oWatched, QEvent* oEvent) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A save whose answer was lost: what tells, once the rows are read again, whether the
  // server stored it. The editor keeps the typed name meanwhile.
  struct LostSave {
    bool lEdita{false};
    Value xName;                     // the name that was sent
    long long nCode{0};              // Editar: the contact's code
    std::vector<long long> aBefore;  // Novo: the codes that held that name before
    // The details that were sent with it; none when they were not written.
    std::optional<std::vector<contact::Detail>> aDetails;
  };

  // The grid's detail columns: made at start, gone when details cannot be kept.
  void AddDetailColumns();
  void DropDetailColumns();
  // What a detail column shows on the row painted now; a contact not read yet is asked for
  // once the window is idle, and shows blank meanwhile.
  Value DetailCell(const char* cKind);
  void ReadDetailCells();
  // The details of the contact being edited, as read when the editor opened; false (after
  // a box saying why) when they could not be read.
  bool ReadEditedDetails(std::vector<contact::Detail>* aDetails);
  // The box for details another desktop changed: what the server holds now.
  static void ReportDetailsChanged(const std::vector<contact::Detail>& aNow);

  void CreateGrids();
  void PlaceAtEdges();
  // The commands' keys, and the toolbar's tooltips that name them.
  void AddKeys();
  // Follows the data source: the connection panel, the wait for a slow server.
  void WatchServer();
  void ShowConnection();
  void ShowWaiting(bool lWaiting);
  // "Novo" (lEdita false) and "Editar": the editor, saved on "Gravar".
  void EditContact(bool lEdita);
  // "Gravar": true when the editor may close (saved, or nothing left to save).
  bool SaveContact(TNovoContato& oDlg, bool lEdita, bool* lSaved);
  // The editor after a save that did not store the row: editing again, showing oTyped.
  void EditAgain(TNovoContato& oDlg, bool lEdita, const Value& oTyped);
  // A save whose answer was lost: tells the user at once, reads the rows again and, when
  // that tells, says whether the server stored it (*lSaved). True when the editor may close.
  bool SettleLostSave(TNovoContato& oDlg, bool lEdita, const Value& oTyped,
                      const CommandOutcome& oOutcome,
                      const std::optional<std::vector<contact::Detail>>& aDetails, bool* lSaved);
  // What the rows read again tell of the save lostSave_ describes: stored (then current),
  // not stored, or (an edit) the contact is gone.
  enum class LostSaveState { kStored, kNotStored, kGone };
  LostSaveState LostSaveFound();
  // Reads the rows again (*lRead: whether they were read) and answers what they tell of
  // the lost save (kNotStored as well when they could not be read); the save is forgotten
  // once they told.
  LostSaveState ReadForLostSave(bool* lRead);
  // The editor closes: as saved when eState says so, else after saying the contact is gone.
  bool SettledLostSave(LostSaveState eState, bool* lSaved);
  // The codes of the rows held whose name is xName.
  std::vector<long long> CodesNamed(const Value& xName);
  // A write whose answer was lost may have been applied: the rows are read again before
  // the next command. True when no such read is owed (any more); else the command must not
  // run, and unless lQuiet a box says why.
  bool ReadAgainIfOwed(bool lQuiet = false);
  // Reads every contact again, keeping the current one; true when they were read.
  bool ReadAgain();
  // Follows the rows of a read that arrive while the window works: the status bar counts
  // them; a read that stopped halfway is said to be so, and the next command reads again.
  void FollowRows();
  // The status bar's first panel while no search is shown in it: the rows being read, a
  // list that is not whole, or the date.
  std::string ListPanelText() const;
  // Shows it, unless a search is.
  void ShowListPanel();
  // The contact table's change mark now (see TableMark).
  TableMark Mark();
  // True when no other connection wrote anything on the server between the two marks
  // (false when that cannot be told: a mark unknown, or taken on another connection).
  static bool NobodyElseWrote(const TableMark& oSeen, const TableMark& oNow);
  // True when nothing changed the table between the two marks (false when either is
  // unknown).
  static bool SameTable(const TableMark& oSeen, const TableMark& oNow);
  // After the window's own write, begun with nErrors reports in the data source: when
  // nobody else wrote since the rows were last known to be the server's and the write
  // reported nothing, they are the server's now with the write, and the mark moves past
  // it, so that the next check does not read them all again.
  void WroteOwn(std::size_t nErrors);
  // The box for a write whose answer was lost (nWhat: the message number of what may
  // have happened).
  void ReportLostAnswer(int nWhat, const CommandOutcome& oOutcome);
  // The box for a command that failed: the message nWhat and the server's reason.
  static void ReportFailure(int nWhat, const CommandOutcome& oOutcome);
  // The box for a contact another desktop changed: the text and the name now held.
  void ReportChanged();

  // One step Ctrl+Z can undo: contacts deleted (put back) or imported (taken away), whole.
  struct UndoStep {
    bool lImport{false};
    Value aRows;
  };
  // Ctrl+Z on the window runs Desfazer.
  void InstallUndoKey();
  // Apagar with several contacts selected.
  void DeleteSelected(const Value& aRows);
  // The rows' codes.
  std::vector<Value> CodesOf(const Value& aRows) const;
  // The box for a multi-row write that one row stopped (nWhat: what it says about the row).
  void ReportRow(int nWhat, const Value& aRows, const CommandOutcome& oOutcome);
  // Tells in the status bar, for kNoticeMs, what was done.
  void Notice(std::string cText);

  std::vector<UndoStep> undo_;
  std::string notice_;
  QTimer* noticeEnd_{nullptr};
  bool readOwed_{false};
  bool details_{true};
  // The offer to read a list again that stopped halfway is on its way.
  bool offerOwed_{false};
  // The status bar's count of the rows arriving.
  std::unique_ptr<PacedUpdate> arrivingCount_;
  // The details of the contact in the editor as last read from the server.
  std::vector<contact::Detail> detailsRead_;
  // The detail columns' values by code (first phone, first e-mail), and the codes painted
  // that are still to be read.
  std::map<long long, std::vector<std::string>> detailCells_;
  std::vector<long long> detailCellsWanted_;
  bool detailCellsOwed_{false};
  // A change check that found the window busy is owed; it runs once the window is idle.
  bool checkOwed_{false};
  std::optional<LostSave> lostSave_;
  bool waitingBusy_{false};
  bool wasBusy_{false};
  TableMark mark_;
  QTimer* idleCheck_{nullptr};
};

}  // namespace velmor
