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

  // --- The server behind the window -----------------------------------------------------
  // Reads the contacts again when the table on the server changed since they were read
  // (another desktop's change), keeping the current contact. Never while a command's
  // statement is under way, a box, dialog or menu is open or a name is being typed: it
  // then comes back once that has ended. Runs when the window becomes active again and
  // every kIdleCheckMs while it is idle.
  void CheckForChanges();
  // Nothing is under way that a statement of the window's own could cut into.
  bool lIdle() const;
  static constexpr int kIdleCheckMs = 30000;
  // How soon a check that found the window busy looks again.
  static constexpr int kBusyRetryMs = 1000;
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

 protected:
  void closeEvent(QCloseEvent* event) override;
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
  // that tells, says whether the server stored it; true when it did.
  bool SettleLostSave(TNovoContato& oDlg, bool lEdita, const Value& oTyped,
                      const CommandOutcome& oOutcome,
                      const std::optional<std::vector<contact::Detail>>& aDetails = {});
  // Whether the rows read again hold the save lostSave_ describes (then current).
  bool LostSaveStored();
  // The codes of the rows held whose name is xName.
  std::vector<long long> CodesNamed(const Value& xName);
  // A write whose answer was lost may have been applied: the rows are read again before
  // the next command. True when no such read is owed (any more); else the command must not
  // run, and unless lQuiet a box says why.
  bool ReadAgainIfOwed(bool lQuiet = false);
  // Reads every contact again, keeping the current one; true when they were read.
  bool ReadAgain();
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

  bool readOwed_{false};
  bool details_{true};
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
