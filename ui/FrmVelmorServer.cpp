// The main window and the server behind it: what the user is told when the statement of a
// command fails, the connection panel of the status bar, the sign that the server is slow,
// and the reads that bring other desktops' changes into the grid.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "core/Cp1252.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/TextHelpers.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactSave.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Records.h"
#include "platform/Application.h"
#include "ui/CommandScope.h"
#include "ui/DBEdit.h"
#include "ui/FrmVelmor.h"
#include "ui/NovoContato.h"
#include "ui/StatusBar.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/PacedUpdate.h"

namespace velmor {

namespace {

constexpr int kConnectionPanel = 3;
constexpr int kConnectedImage = 2;     // "Network1Check"
constexpr int kDisconnectedImage = 3;  // "Network1Error"

constexpr const char* kCrLf = "\r\n";
// "Os detalhes dos contatos não podem ser guardados".
constexpr int kDetailsUnavailable = 33600;

std::string Message(int nNumber, std::initializer_list<std::string_view> aArgs = {}) {
  return MsgText(nNumber, aArgs);
}

}  // namespace

void frmVelmor::DetailsUnavailable(const std::string& cReason) {
  details_ = false;
  DropDetailColumns();
  LOGDEBUG("Contact details cannot be kept: " + cReason);
  if (oStatusBarMain != nullptr) oStatusBarMain->SetItem(1, Message(kDetailsUnavailable), 1);
}

// --- Connection panel and waiting --------------------------------------------------------

void frmVelmor::WatchServer() {
  oDB->OnConnected = [this](TDataSource*) { ShowConnection(); };
  oDB->OnDisconnected = [this](TDataSource*) { ShowConnection(); };
  oDB->OnWait = [this](TDataSource*, bool lWaiting) { ShowWaiting(lWaiting); };
  if (idleCheck_ == nullptr) {
    idleCheck_ = new QTimer(this);
    idleCheck_->setInterval(kIdleCheckMs);
    QObject::connect(idleCheck_, &QTimer::timeout, this, [this] { CheckForChanges(); });
  }
  idleCheck_->start();
}

void frmVelmor::ShowConnection() {
  if (oStatusBarMain == nullptr || waitingBusy_) return;
  // A notice of what was just done (and that Ctrl+Z undoes it) follows the state for a few
  // seconds, in the panel that has the room.
  const std::string notice = notice_.empty() ? std::string() : "   " + notice_;
  if (oDB->lConnected()) {
    oStatusBarMain->SetItem(kConnectionPanel, Utf8ToCp1252("Conexão OK") + notice, kConnectedImage);
  } else {
    oStatusBarMain->SetItem(kConnectionPanel, Utf8ToCp1252("Sem conexão") + notice,
                            kDisconnectedImage);
  }
}

void frmVelmor::ShowWaiting(bool lWaiting) {
  if (lWaiting == waitingBusy_ || oStatusBarMain == nullptr) return;
  if (lWaiting) {
    wasBusy_ = Platform().isBusy && Platform().isBusy();
    if (Platform().setBusy) Platform().setBusy(true);
    const int image = oStatusBarMain->aItems().size() >= kConnectionPanel
                          ? oStatusBarMain->aItems()[kConnectionPanel - 1].nImage
                          : kConnectedImage;
    oStatusBarMain->SetItem(kConnectionPanel, Utf8ToCp1252("Aguardando o servidor…"), image);
    waitingBusy_ = true;
  } else {
    if (Platform().setBusy) Platform().setBusy(wasBusy_);
    waitingBusy_ = false;
    ShowConnection();
  }
  // NOTE: the event loop does not run while the statement waits; the cursor and the panel
  // must reach the display now.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    QGuiApplication::sync();
}

// --- Saving from the editor ----------------------------------------------------------------

void frmVelmor::EditContact(bool lEdita) {
  // NOTE: a save goes out only once the list is whole: its statement must not cut into
  // the rows still arriving, and the contact it writes is then in the list once.
  if (!ReadAgainIfOwed() || !WholeList()) return;
  TNovoContato oDlg;
  oDlg.oDataSet = oDT;
  oDlg.lEdita = lEdita;
  oDlg.lDetails = details_;
  detailsRead_.clear();
  if (details_ && lEdita && !ReadEditedDetails(&detailsRead_)) return;
  oDlg.aDetails = detailsRead_;
  oDlg.New(Application());
  if (!lEdita) oDlg.oGetCodigo->SetText(PEGACODIGO(oDB));
  bool saved = false;
  oDlg.OnGravar = [&] { return SaveContact(oDlg, lEdita, &saved); };
  oDlg.ShowModal();
  lostSave_.reset();
  if (saved) {
    MSGALERT(lEdita ? "Registro Alterado com Sucesso!" : "Registro Cadastrado com Sucesso!");
  } else if (oDT->lOnEdit()) {
    static_cast<void>(oDT->Cancel());
  }
  ShowConnection();
}

bool frmVelmor::SaveContact(TNovoContato& oDlg, bool lEdita, bool* lSaved) {
  // Nothing to save: the dataset refused to edit (no current contact), and said so.
  if (!oDT->lOnEdit()) return true;
  const Value typed = oDlg.oGetNome->ControlValue();
  if (lostSave_) {
    // NOTE: the last "Gravar" may have been stored: it is sent again only once the rows
    // read again show that it was not.
    static_cast<void>(oDT->Cancel());
    bool read = false;
    const LostSaveState state = ReadForLostSave(&read);
    if (state != LostSaveState::kNotStored) return SettledLostSave(state, lSaved);
    EditAgain(oDlg, lEdita, typed);
    if (!read) {
      ReportFailure(33210, oDB->LastOutcome());
      return false;
    }
    lostSave_.reset();
  }
  const std::size_t before = oDB->GetErrors().Len();
  CommandOutcome outcome;
  bool readAgain = false;
  std::optional<std::vector<contact::Detail>> sent;
  if (details_) {
    const std::vector<contact::Detail> details = oDlg.Details();
    if (details != detailsRead_) sent = details;
    ContactSaveResult result = SaveContactWithDetails(*oDT, *oDB, detailsRead_, details);
    outcome = result.oOutcome;
    readAgain = result.lReadAgain;
    if (result.aDetailsNow) {
      // Told as a name changed elsewhere is; "Gravar" again compares with these.
      detailsRead_ = std::move(*result.aDetailsNow);
      // The kinds the editor does not show are kept as the server holds them now.
      oDlg.aDetails = detailsRead_;
      ReportDetailsChanged(detailsRead_);
      EditAgain(oDlg, lEdita, typed);
      ShowConnection();
      return !oDT->lOnEdit();
    }
  } else {
    static_cast<void>(oDT->Update());
    outcome = oDT->LastOutcome();
  }
  if (outcome.lDone()) {
    WroteOwn(before);
    detailCells_.clear();
    *lSaved = true;
    return true;
  }
  // The edit was cancelled; unless it must be read again, the row held is as the server
  // last gave it.
  switch (outcome.eKind) {
    case Outcome::kAnswerLost:
      return SettleLostSave(oDlg, lEdita, typed, outcome, sent, lSaved);
    case Outcome::kGone:
      MSGSTOP(Message(33201));
      static_cast<void>(ReadAgain());
      return true;
    case Outcome::kChanged:
      ReportChanged();
      break;
    default:
      ReportFailure(33204, outcome);
      break;
  }
  // The server undid a write the rows held already show.
  if (readAgain) readOwed_ = !ReadAgain();
  // Editing again, with what was typed: "Gravar" may be pressed again (a changed row is
  // then compared with what the server holds now), or "Cancelar".
  EditAgain(oDlg, lEdita, typed);
  ShowConnection();
  return !oDT->lOnEdit();
}

void frmVelmor::EditAgain(TNovoContato& oDlg, bool lEdita, const Value& oTyped) {
  if (!oDT->lOnEdit()) oDlg.FormInitialize(&oDlg);
  // Without a server the next code cannot be known; asking would only wait once more.
  if (!lEdita) oDlg.oGetCodigo->SetText(oDB->lConnected() ? PEGACODIGO(oDB) : std::string());
  if (oDT->lOnEdit()) {
    if (TDataField* name = oDT->oFieldByName(contact::kName.cField))
      static_cast<void>(name->SetValue(oTyped));
  }
  oDlg.ShowTypedName();
}

bool frmVelmor::SettleLostSave(TNovoContato& oDlg, bool lEdita, const Value& oTyped,
                               const CommandOutcome& oOutcome,
                               const std::optional<std::vector<contact::Detail>>& aDetails,
                               bool* lSaved) {
  LostSave lost;
  lost.lEdita = lEdita;
  lost.xName = oTyped;
  lost.aDetails = aDetails;
  TDataField* code = oDT->oFieldByName(contact::kCode.cField);
  if (lEdita && code != nullptr) lost.nCode = code->GetValue().AsInteger();
  if (!lEdita) lost.aBefore = CodesNamed(lost.xName);
  // NOTE: a new contact sent with its details is among the rows held already, under the
  // code the server gave it in the transaction whose COMMIT went unanswered: that code is
  // not one of those from before.
  if (!lEdita && aDetails && code != nullptr) {
    const long long sentCode = code->GetValue().AsInteger();
    std::erase(lost.aBefore, sentCode);
  }
  const Value typed = lost.xName;
  lostSave_ = std::move(lost);
  // The dataset dropped the edit; the editor goes on showing what was typed, not the
  // grid's contact.
  static_cast<void>(oDlg.oGetNome->ShowValue(typed));
  oDlg.ShowTypedName();
  // NOTE: the box comes first, as soon as the statement's time limit has passed: reading
  // the rows again may take as long once more while the server is away.
  MSGSTOP(Message(33207) + kCrLf + oOutcome.Text());
  bool read = false;
  const LostSaveState state = ReadForLostSave(&read);
  readOwed_ = !read;
  if (state != LostSaveState::kNotStored) return SettledLostSave(state, lSaved);
  EditAgain(oDlg, lEdita, typed);
  if (!read) {
    MSGSTOP(Message(33210));
    return false;
  }
  lostSave_.reset();
  MSGSTOP(Message(33204) + kCrLf + Message(33209));
  return false;
}

frmVelmor::LostSaveState frmVelmor::LostSaveFound() {
  if (!lostSave_) return LostSaveState::kNotStored;
  TDataField* code = oDT->oFieldByName(contact::kCode.cField);
  TDataField* name = oDT->oFieldByName(contact::kName.cField);
  if (code == nullptr || name == nullptr) return LostSaveState::kNotStored;
  // The name and its details were committed together or not at all; where details went
  // with it, the server's tell as well (a name left as it was tells nothing).
  const auto detailsStored = [this](long long nCode) {
    if (!lostSave_->aDetails) return true;
    DetailsByCode now;
    const long long codes[] = {nCode};
    return ReadDetails(*oDB, codes, &now) && now[nCode] == *lostSave_->aDetails;
  };
  if (lostSave_->lEdita) {
    // NOTE: an edit must never go on with another contact standing in for the one edited.
    const auto row = oDT->RowWith(code->nIndex, Value(lostSave_->nCode));
    if (!row) return LostSaveState::kGone;
    oDT->GoTo(*row);
    return TrimRight(name->GetValue().AsText()) == TrimRight(lostSave_->xName.AsText()) &&
                   detailsStored(lostSave_->nCode)
               ? LostSaveState::kStored
               : LostSaveState::kNotStored;
  }
  for (const long long c : CodesNamed(lostSave_->xName)) {
    if (std::find(lostSave_->aBefore.begin(), lostSave_->aBefore.end(), c) !=
        lostSave_->aBefore.end())
      continue;
    if (!detailsStored(c)) continue;
    if (const auto row = oDT->RowWith(code->nIndex, Value(c))) oDT->GoTo(*row);
    return LostSaveState::kStored;
  }
  return LostSaveState::kNotStored;
}

frmVelmor::LostSaveState frmVelmor::ReadForLostSave(bool* lRead) {
  *lRead = ReadAgain();
  const LostSaveState state = *lRead ? LostSaveFound() : LostSaveState::kNotStored;
  if (state != LostSaveState::kNotStored) lostSave_.reset();
  return state;
}

bool frmVelmor::SettledLostSave(LostSaveState eState, bool* lSaved) {
  *lSaved = eState == LostSaveState::kStored;
  // Deleted meanwhile: nothing is left to save it over.
  if (eState == LostSaveState::kGone) MSGSTOP(Message(33201));
  return true;
}

std::vector<long long> frmVelmor::CodesNamed(const Value& xName) {
  std::vector<long long> codes;
  TDataField* name = oDT->oFieldByName(contact::kName.cField);
  if (name == nullptr) return codes;
  for (const Value& code : oDT->KeysWith(name->nIndex, xName))
    codes.push_back(code.AsInteger());
  return codes;
}

void frmVelmor::ReportChanged() {
  Value now;
  if (TDataField* name = oDT->oFieldByName(contact::kName.cField)) now = name->GetValue();
  const std::string shown = now.IsText() && !now.AsText().empty() ? now.Text() : Message(33203);
  MSGALERT(Message(33200) + kCrLf + Message(33202, {shown}));
}

void frmVelmor::ReportFailure(int nWhat, const CommandOutcome& oOutcome) {
  const std::string reason = oOutcome.Text();
  MSGSTOP(Message(nWhat) + (reason.empty() ? std::string() : kCrLf + reason));
}

void frmVelmor::ReportLostAnswer(int nWhat, const CommandOutcome& oOutcome) {
  const bool read = ReadAgain();
  readOwed_ = !read;
  MSGSTOP(Message(nWhat) + kCrLf + oOutcome.Text() + kCrLf + Message(read ? 33209 : 33210));
}

// --- Reading again -------------------------------------------------------------------------

bool frmVelmor::ReadAgainIfOwed(bool lQuiet) {
  if (!readOwed_) return true;
  if (ReadAgain()) {
    readOwed_ = false;
    return true;
  }
  // The data source's last statement is the one that failed: the mark's or the read's.
  if (!lQuiet) ReportFailure(33210, oDB->LastOutcome());
  return false;
}

TableMark frmVelmor::Mark() {
  return oDB->ChangeMarkOf(contact::kTable);
}

bool frmVelmor::NobodyElseWrote(const TableMark& oSeen, const TableMark& oNow) {
  return !oSeen.cChanged.empty() && !oNow.cChanged.empty() &&
         oNow.cConnection == oSeen.cConnection && oNow.cOthers == oSeen.cOthers;
}

bool frmVelmor::SameTable(const TableMark& oSeen, const TableMark& oNow) {
  if (oSeen.cChanged.empty() || oNow.cChanged != oSeen.cChanged) return false;
  return !oSeen.lRecent || NobodyElseWrote(oSeen, oNow);
}

void frmVelmor::WroteOwn(std::size_t nErrors) {
  // Anything the write reported (a row gone, a value the server changed) keeps the old
  // mark: the next check reads.
  if (oDB->GetErrors().Len() != nErrors) return;
  // NOTE: no mark is taken before the write: a statement ahead of it would meet a lost
  // connection first and change what the save does then.
  const TableMark after = Mark();
  if (NobodyElseWrote(mark_, after)) mark_ = after;
}

bool frmVelmor::ReadAgain() {
  // Rows still arriving are no statement under way: the read replaces them.
  if (oDT == nullptr || oDT->lOnEdit() || (oDB->lInStatement() && !oDB->lRowsArriving()))
    return false;
  BusyScope busy;
  // Taken before the read: a change made while the rows travel shows at the next check.
  const TableMark mark = Mark();
  // No server to read from: one attempt to reach it is enough to tell.
  if (!oDB->lConnected()) {
    ShowConnection();
    return false;
  }
  // The dataset keeps the current contact by its code across the read.
  oDT->Refresh(false);
  const bool read = oDT->LastOutcome().lDone();
  detailCells_.clear();
  if (read) mark_ = mark;
  ShowConnection();
  FollowRows();
  return read;
}

// --- Rows that arrive while the window is up ----------------------------------------------

namespace {

// A count as the status bar shows it: thousands apart with ".".
std::string Thousands(long long nCount) {
  std::string digits = std::to_string(nCount < 0 ? 0 : nCount);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, '.');
  return digits;
}

}  // namespace

std::string frmVelmor::ListPanelText() const {
  if (oDT != nullptr && oDT->lOpen()) {
    if (oDT->lReading()) return Message(33450, {Thousands(oDT->RecCount())});
    if (!oDT->lWhole()) return Message(33453, {Thousands(oDT->RecCount())});
  }
  return DatePanelText();
}

void frmVelmor::ShowListPanel() {
  if (oStatusBarMain != nullptr && !oStatusBarMain->aItems().empty() &&
      (oDBVelmor == nullptr || oDBVelmor->cSeek().empty())) {
    oStatusBarMain->SetItem(1, ListPanelText(), 1);
  }
}

void frmVelmor::FollowRows() {
  if (oDT == nullptr) return;
  // NOTE: the count is shown again a few times a second while the rows arrive, as the
  // grid's scroll bar is, not at every block; the read's end shows at once.
  if (arrivingCount_ == nullptr)
    arrivingCount_ =
        std::make_unique<PacedUpdate>(this, kArrivingPaceMs, [this] { ShowListPanel(); });
  if (oDT->lReading()) {
    arrivingCount_->Request();
  } else {
    arrivingCount_->Now();
  }
  if (oDT->lReading() || oDT->lWhole() || !oDT->lOpen()) return;
  // NOTE: the rows held are the first ones only. The next command reads them again before
  // it acts; the offer comes once the work under way has returned to the event loop.
  readOwed_ = true;
  if (offerOwed_) return;
  offerOwed_ = true;
  const CommandOutcome reason = oDB->LastOutcome();
  QTimer::singleShot(0, this, [this, reason] {
    offerOwed_ = false;
    if (!readOwed_ || oDT == nullptr || oDT->lWhole()) return;
    const std::string text = Message(33451, {Thousands(oDT->RecCount())});
    const std::string why = reason.Text();
    if (MSGRETRYCANCEL(text + (why.empty() ? std::string() : kCrLf + why) + kCrLf +
                       Message(33452))) {
      static_cast<void>(ReadAgainIfOwed());
    }
  });
}

bool frmVelmor::WholeList() {
  if (oDT == nullptr) return false;
  if (oDT->WaitForRows()) return true;
  FollowRows();
  return false;
}

bool frmVelmor::lBusy() const {
  if (CommandScope::lRunning() || waitingBusy_) return true;
  if ((oDT != nullptr && oDT->lOnEdit()) || (oDB != nullptr && oDB->lInStatement())) return true;
  return QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr;
}

bool frmVelmor::lIdle() const {
  if (oDT == nullptr || lBusy()) return false;
  // Nor while a name is being typed into the grid: the read would end that search.
  return oDBVelmor == nullptr || oDBVelmor->cSeek().empty();
}

void frmVelmor::CheckForChanges() {
  if (oDT == nullptr || (!oDB->lConnected() && !readOwed_)) return;
  // Only while nothing else is under way; otherwise once it has ended.
  if (!lIdle()) {
    if (!checkOwed_) {
      checkOwed_ = true;
      QTimer::singleShot(kBusyRetryMs, this, [this] {
        checkOwed_ = false;
        CheckForChanges();
      });
    }
    return;
  }
  if (readOwed_) {
    static_cast<void>(ReadAgainIfOwed(/*lQuiet=*/true));
    return;
  }
  // Another desktop's change of a detail leaves the contact table's mark as it was: the
  // detail columns read the rows on screen again.
  if (!detailCells_.empty()) {
    detailCells_.clear();
    if (oDBVelmor != nullptr) oDBVelmor->viewport()->update();
  }
  const TableMark now = Mark();
  ShowConnection();
  if (now.cChanged.empty()) return;
  if (SameTable(mark_, now)) {
    // Still the rows held; a mark no longer within the second of the change stands alone.
    mark_ = now;
    return;
  }
  static_cast<void>(ReadAgain());
}

void frmVelmor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Not from inside the activation itself: a box or dialog closing activates the window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    QTimer::singleShot(0, this, [this] { CheckForChanges(); });
}

}  // namespace velmor
