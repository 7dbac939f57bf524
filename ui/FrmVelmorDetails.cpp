// The main window and the contacts' details: the grid's columns of the first phone and
// e-mail, read for the rows on screen only, and the details the editor starts from.

#include <QTimer>
#include <algorithm>
#include <span>

#include "core/Cp1252.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {

// "Os detalhes do contato foram alterados por outro usuário", "Detalhes no servidor: %1",
// "(nenhum)", "Os detalhes do contato não puderam ser lidos."
constexpr int kDetailsChanged = 33614;
constexpr int kDetailsOnServer = 33615;
constexpr int kNoDetails = 33616;
constexpr int kDetailsNotRead = 33617;

constexpr int kDetailColumnWidth = 120;
// Enough for many screens of rows; beyond it the values are read again as they are shown.
constexpr std::size_t kMostCells = 20000;

bool SameKind(const std::string& a, const char* b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

const char* TitleOf(const std::string& cKind) {
  for (const contact::DetailKind& kind : contact::kShownKinds) {
    if (SameKind(cKind, kind.cProperty)) return kind.cTitle;
  }
  return nullptr;
}

long long CurrentCode(TDataSet* oDT) {
  TDataField* code = oDT != nullptr ? oDT->oFieldByName(contact::kCode.cField) : nullptr;
  if (code == nullptr) return 0;
  const Value v = code->GetValue(true);
  return v.IsNumber() ? v.AsInteger() : 0;
}

}  // namespace

void frmVelmor::AddDetailColumns() {
  if (!details_ || oDBVelmor == nullptr) return;
  for (const char* kind : kDetailColumns) {
    auto col = std::make_unique<TDBBrwColumn>(kind, Utf8ToCp1252(TitleOf(kind)));
    col->lVisible = false;
    col->nWidth = kDetailColumnWidth;
    col->OnGetData = [this, kind](TDBBrwColumn*) { return DetailCell(kind); };
    oDBVelmor->aCols.Add(std::move(col));
  }
  oDBVelmor->UpdateColumns();
}

void frmVelmor::DropDetailColumns() {
  detailCells_.clear();
  detailCellsWanted_.clear();
  if (oDBVelmor == nullptr) return;
  for (const char* kind : kDetailColumns) {
    for (std::size_t i = oDBVelmor->aCols.size(); i >= 1; --i) {
      if (oDBVelmor->aCols[i].cDataField() == kind && oDBVelmor->aCols[i].oDataField() == nullptr)
        oDBVelmor->aCols.Remove(i);
    }
  }
  oDBVelmor->nColSel = 1;
  oDBVelmor->UpdateColumns();
}

Value frmVelmor::DetailCell(const char* cKind) {
  const long long code = CurrentCode(oDT);
  if (code == 0) return Value(std::string());
  const auto found = detailCells_.find(code);
  if (found != detailCells_.end()) {
    for (std::size_t i = 0; i < std::size(kDetailColumns); ++i) {
      if (kDetailColumns[i] == cKind) return Value(Utf8ToCp1252(found->second[i]));
    }
    return Value(std::string());
  }
  // NOTE: never a statement from inside the painting: the row's values are asked for
  // together with the other rows painted, once the window has nothing else under way.
  if (std::find(detailCellsWanted_.begin(), detailCellsWanted_.end(), code) ==
      detailCellsWanted_.end())
    detailCellsWanted_.push_back(code);
  if (!detailCellsOwed_) {
    detailCellsOwed_ = true;
    QTimer::singleShot(0, this, [this] { ReadDetailCells(); });
  }
  return Value(std::string());
}

void frmVelmor::ReadDetailCells() {
  detailCellsOwed_ = false;
  if (detailCellsWanted_.empty() || !details_) return;
  // Without a server, asking would only wait for the connection's time limit on every
  // screenful; the cells stay blank until the contacts are read again.
  if (!oDB->lConnected()) {
    detailCellsWanted_.clear();
    return;
  }
  if (!lIdle()) {
    detailCellsOwed_ = true;
    QTimer::singleShot(kBusyRetryMs, this, [this] { ReadDetailCells(); });
    return;
  }
  const std::vector<long long> codes = std::move(detailCellsWanted_);
  detailCellsWanted_.clear();
  DetailsByCode read;
  if (!ReadDetails(*oDB, codes, &read)) {
    LOGDEBUG("Contact details for the grid not read: " + oDB->LastOutcome().Text());
    ShowConnection();
    return;
  }
  if (detailCells_.size() + codes.size() > kMostCells) detailCells_.clear();
  for (const long long code : codes) {
    std::vector<std::string> cells(std::size(kDetailColumns));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      for (const contact::Detail& d : read[code]) {
        if (SameKind(d.cKind, kDetailColumns[i])) {
          cells[i] = d.cValue;
          break;
        }
      }
    }
    detailCells_[code] = std::move(cells);
  }
  if (oDBVelmor != nullptr) oDBVelmor->viewport()->update();
}

bool frmVelmor::ReadEditedDetails(std::vector<contact::Detail>* aDetails) {
  aDetails->clear();
  const long long code = CurrentCode(oDT);
  // No current contact: the editor refuses to edit, and says so.
  if (code == 0 || oDT->RecCount() == 0) return true;
  DetailsByCode read;
  const long long codes[] = {code};
  if (!ReadDetails(*oDB, codes, &read)) {
    // NOTE: an editor without the details it was to show would store none on "Gravar".
    ReportFailure(kDetailsNotRead, oDB->LastOutcome());
    ShowConnection();
    return false;
  }
  *aDetails = std::move(read[code]);
  return true;
}

void frmVelmor::ReportDetailsChanged(const std::vector<contact::Detail>& aNow) {
  std::string list;
  for (const contact::Detail& d : aNow) {
    const char* title = TitleOf(d.cKind);
    if (title == nullptr) continue;
    list += "\r\n" + Utf8ToCp1252(title) + ": " + Utf8ToCp1252(d.cValue);
  }
  if (list.empty()) list = " " + MsgText(kNoDetails);
  MSGALERT(MsgText(kDetailsChanged) + "\r\n" + MsgText(kDetailsOnServer, {list}));
}

}  // namespace velmor
