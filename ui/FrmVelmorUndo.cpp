// The main window's deletes of several contacts and "Desfazer" (Ctrl+Z): what a delete or
// an import did can be undone, newest first, as long as nobody changed those contacts since.

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "core/Cp1252.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Records.h"
#include "ui/FrmVelmor.h"
#include "ui/StatusBar.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {

constexpr const char* kCrLf = "\r\n";
// The question about several contacts names this many of them.
constexpr std::size_t kNamesAsked = 5;

std::string Message(int nNumber, std::initializer_list<std::string_view> aArgs = {}) {
  return MsgText(nNumber, aArgs);
}

}  // namespace

std::string frmVelmor::ContactLine(const Value& aRow) const {
  const TDataField* code = oDT != nullptr ? oDT->oFieldByName("codigo") : nullptr;
  const TDataField* name = oDT != nullptr ? oDT->oFieldByName("nome") : nullptr;
  if (code == nullptr || name == nullptr) return {};
  const Value& nameValue = aRow[static_cast<std::size_t>(name->nIndex)];
  const Value& codeValue = aRow[static_cast<std::size_t>(code->nIndex)];
  const std::string shown = nameValue.IsText() && !TrimRight(nameValue.AsText()).empty()
                                ? std::string(TrimRight(nameValue.AsText()))
                                : Message(33203);
  return Message(33350, {shown, codeValue.IsNumber() ? std::to_string(codeValue.AsInteger())
                                                     : codeValue.Text()});
}

std::vector<Value> frmVelmor::CodesOf(const Value& aRows) const {
  std::vector<Value> codes;
  const int key = oDT != nullptr ? oDT->KeyField() : 0;
  if (key < 1) return codes;
  for (const Value& row : aRows.Elements())
    codes.push_back(row[static_cast<std::size_t>(key)]);
  return codes;
}

Value frmVelmor::SelectedRows() {
  if (oDBVelmor == nullptr || oDT == nullptr || oDBVelmor->nSelected() < 2) return {};
  Value rows = oDT->RowsWithKeys(oDBVelmor->SelectedKeys());
  return rows.Len() >= 2 ? rows : Value();
}

void frmVelmor::DeleteSelected(const Value& aRows) {
  // The question is the program's own, in its own words on every desktop, as the one about
  // a single contact.
  std::string question =
      "Deseja apagar os " + std::to_string(aRows.Len()) + " contatos selecionados?";
  for (std::size_t i = 1; i <= std::min(aRows.Len(), kNamesAsked); ++i)
    question += kCrLf + ContactLine(aRows[i]);
  if (aRows.Len() > kNamesAsked)
    question += kCrLf + Message(33352, {std::to_string(aRows.Len() - kNamesAsked)});
  if (!MSGNOYES(question)) return;
  const std::size_t before = oDB->GetErrors().Len();
  const bool deleted = oDT->DeleteRows(aRows);
  const CommandOutcome outcome = oDT->LastOutcome();
  switch (outcome.eKind) {
    case Outcome::kDone:
      if (!deleted) break;
      WroteOwn(before);
      oDBVelmor->ClearSelection();
      undo_.push_back({false, aRows});
      Notice(Message(33365, {std::to_string(aRows.Len())}));
      break;
    case Outcome::kChanged:
      ReportRow(33353, aRows, outcome);
      break;
    case Outcome::kGone:
      ReportRow(33354, aRows, outcome);
      break;
    case Outcome::kAnswerLost:
      oDBVelmor->ClearSelection();
      ReportLostAnswer(33355, outcome);
      break;
    default:
      ReportFailure(33356, outcome);
      break;
  }
  ShowConnection();
}

void frmVelmor::ReportRow(int nWhat, const Value& aRows, const CommandOutcome& oOutcome) {
  std::string text = Message(nWhat);
  if (oOutcome.nRow >= 1 && static_cast<std::size_t>(oOutcome.nRow) <= aRows.Len())
    text += kCrLf + ContactLine(aRows[static_cast<std::size_t>(oOutcome.nRow)]);
  MSGALERT(text);
  // The grid shows what the server holds now.
  static_cast<void>(ReadAgain());
}

void frmVelmor::RememberImport(const Value& aRows) {
  if (!aRows.IsArray() || aRows.Len() == 0) return;
  undo_.push_back({true, aRows});
  Notice(Message(33366, {std::to_string(aRows.Len())}));
}

void frmVelmor::Desfazer() {
  if (oDT == nullptr || !oDT->lOpen() || oDT->lOnEdit() || oDB->lInStatement()) return;
  if (undo_.empty()) {
    QApplication::beep();
    Notice(Message(33357));
    return;
  }
  if (!ReadAgainIfOwed()) return;
  const UndoStep step = undo_.back();
  const std::size_t before = oDB->GetErrors().Len();
  const bool done = step.lImport ? oDT->DeleteRows(step.aRows) : oDT->InsertRows(step.aRows);
  const CommandOutcome outcome = oDT->LastOutcome();
  if (done && outcome.lDone()) {
    undo_.pop_back();
    WroteOwn(before);
    if (step.lImport) {
      Notice(Message(33369, {std::to_string(step.aRows.Len())}));
    } else {
      // The first contact put back becomes current, and all of them are selected.
      const std::vector<Value> codes = CodesOf(step.aRows);
      if (!codes.empty()) {
        if (const auto row = oDT->RowWith(oDT->KeyField(), codes.front())) oDT->GoTo(*row);
      }
      if (codes.size() > 1) {
        oDBVelmor->SelectKeys(codes);
        Notice(Message(33368, {std::to_string(codes.size())}));
      } else {
        oDBVelmor->ClearSelection();
        Notice(Message(33367, {ContactLine(step.aRows[1])}));
      }
    }
    ShowConnection();
    return;
  }
  switch (outcome.eKind) {
    case Outcome::kRefused:
      if (outcome.nCode != rowerror::kKeyTaken) {
        ReportFailure(33361, outcome);
        break;
      }
      // Put back as it was, or not at all: another contact has its code now.
      undo_.pop_back();
      if (outcome.nRow >= 1 && static_cast<std::size_t>(outcome.nRow) <= step.aRows.Len()) {
        const std::vector<Value> codes = CodesOf(step.aRows);
        MSGALERT(Message(
            33358,
            {std::to_string(codes[static_cast<std::size_t>(outcome.nRow) - 1].AsInteger())}));
      } else {
        MSGALERT(Message(33359));
      }
      static_cast<void>(ReadAgain());
      break;
    case Outcome::kChanged:
    case Outcome::kGone:
      undo_.pop_back();
      ReportRow(33362, step.aRows, outcome);
      break;
    case Outcome::kAnswerLost:
      // NOTE: the step stays: tried again, it either completes or finds its own rows and
      // says it cannot.
      ReportLostAnswer(step.lImport ? 33363 : 33360, outcome);
      break;
    default:
      ReportFailure(33361, outcome);
      break;
  }
  ShowConnection();
}

void frmVelmor::Notice(std::string cText) {
  notice_ = std::move(cText);
  if (noticeEnd_ == nullptr) {
    noticeEnd_ = new QTimer(this);
    noticeEnd_->setSingleShot(true);
    QObject::connect(noticeEnd_, &QTimer::timeout, this, [this] {
      notice_.clear();
      ShowConnection();
    });
  }
  noticeEnd_->start(kNoticeMs);
  ShowConnection();
}

void frmVelmor::InstallUndoKey() {
  auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  undo->setContext(Qt::WindowShortcut);
  QObject::connect(undo, &QShortcut::activated, this, [this] { Desfazer(); });
}

}  // namespace velmor
