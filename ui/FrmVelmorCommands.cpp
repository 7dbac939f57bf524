// The commands of the main window: toolbar, Control Panel menu, the letter index following
// the contacts grid, and the close request.

#include <QApplication>

#include "core/Cp1252.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Shell.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "data/dataset/ContactSearch.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Records.h"
#include "data/dataset/SqlText.h"
#include "data/mem/MemDataSet.h"
#include "platform/Application.h"
#include "report/ContactListing.h"
#include "ui/CommandScope.h"
#include "ui/DBEdit.h"
#include "ui/FrmVelmor.h"
#include "ui/NovoContato.h"
#include "ui/Pesquisa.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

std::string SearchCondition(std::string_view cSeek) {
  LikeOptions beginning;
  beginning.lAnyAfter = true;
  beginning.lBackslashAsText = true;
  return std::string(contact::kName.cName) + " LIKE " + LikeLiteral(AllTrim(cSeek), beginning);
}

void frmVelmor::oBtNovoClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  EditContact(false);
}

void frmVelmor::oBtEditarClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  EditContact(true);
}

void frmVelmor::oBtApagarClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  if (oDBVelmor->nLen == 0) {
    MSGSTOP("Tabela sem registros!!!", "Aviso");
    return;
  }
  // NOTE: after a search that found nothing the table stands at its end position: there is
  // no current contact, so there is nothing to ask about or delete.
  if (oDT->Eof()) return;
  if (!ReadAgainIfOwed()) return;
  if (const Value selected = SelectedRows(); selected.IsArray()) {
    DeleteSelected(selected);
    return;
  }
  // The question names the contact, so that an answer meant for another box cannot
  // delete one unseen.
  const Value row = oDT->GetRow();
  if (!MSGNOYES(std::string("Deseja apagar o registro ativo?") + "\r\n" + ContactLine(row))) return;
  const std::size_t before = oDB->GetErrors().Len();
  const bool deleted = oDT->Delete();
  const CommandOutcome outcome = oDT->LastOutcome();
  switch (outcome.eKind) {
    case Outcome::kDone:
      if (deleted) {
        WroteOwn(before);
        undo_.push_back({false, Value::ArrayOf({row})});
        Notice(MsgText(33364, {ContactLine(row)}));
      }
      break;
    case Outcome::kGone:
      // Deleted by another desktop already; the row left the grid all the same.
      MSGALERT(MsgText(33201));
      break;
    case Outcome::kAnswerLost:
      ReportLostAnswer(33208, outcome);
      break;
    case Outcome::kChanged:
      ReportChanged();
      break;
    default:
      ReportFailure(33205, outcome);
      break;
  }
  ShowConnection();
}

void frmVelmor::oBtPesquisarClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  if (!ReadAgainIfOwed()) return;
  frmPesquisa oDlg;
  oDlg.oDataSet = oDT;
  oDlg.New();
  if (oDlg.ShowModal() != 1) return;
  // A phone number or an e-mail address that no name begins with is looked for among the
  // contacts' details.
  const std::string inDetails = details_ ? DetailSearchCondition(*oDB, oDlg.cSeek) : std::string();
  if (!oDT->Locate(SearchCondition(oDlg.cSeek)) &&
      !(oDT->LastOutcome().lDone() && !inDetails.empty() && oDT->Locate(inDetails))) {
    // Only a search the server answered can have found nothing.
    if (oDT->LastOutcome().lDone()) {
      MSGALERT(Utf8ToCp1252("Não localizado!"));
    } else {
      ReportFailure(33206, oDT->LastOutcome());
    }
  }
  ShowConnection();
}

void frmVelmor::oBtImprimirClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  if (!ReadAgainIfOwed() || !WholeList()) return;
  // The listing walks oDT in its current order and filter and puts it back where it was.
  ListContacts(oDT);
}

void frmVelmor::ToolBar1Item12Click(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  static_cast<void>(SHELLEXECUTEEX(Value(), "calc.exe", "Open", Value(), Value(), 1));
}

void frmVelmor::SobreClick(QObject*) {
  const CommandScope command(*this);
  if (!command) return;
  // The licence follows the project's own line, on one of its own.
  static_cast<void>(SHELLABOUT(
      Application().cTitle(), Application().cTitle(),
      "VelmorFree is a project of Lusando/Gorvani to study and learn more about Quintor with "
      "MariaDB" +
          Utf8ToCp1252("\nLicença MIT: Copyright (c) 2026 The velmor developers")));
}

void frmVelmor::ExecOpcMenu(TMenuItem* oSender, TPopupMenu*) {
  const CommandScope command(*this);
  if (!command) return;
  LOGDEBUG(oSender->Cargo);
  RUNAPPLET(oSender->Cargo);
}

void frmVelmor::DBVelmorChange(TDBBrowse* oSender, bool) {
  // The name is looked for by its field, not by its place: the user may drag its column
  // anywhere. A grid without a name column uses its second column, as it was laid out.
  TDataField* field = nullptr;
  for (const auto& col : oSender->aCols) {
    if (col->oDataField() != nullptr && UpperAscii(col->oDataField()->cName) == "NOME") {
      field = col->oDataField();
      break;
    }
  }
  if (field == nullptr && oSender->aCols.size() >= 2) field = oSender->aCols[2].oDataField();
  if (field == nullptr) return;
  // Only a name (a text) beginning with a capital A-Z has a row in the index; anything else
  // (no name, a number, a quote, a digit, a lower-case or accented letter) leaves the index
  // where it is.
  const Value name = field->GetValue();
  if (!name.IsText() || name.AsText().empty()) return;
  const char cLetter = name.AsText().front();
  if (cLetter < 'A' || cLetter > 'Z') return;
  static_cast<void>(oMemLetras->Locate("LEFT(Letra,1) == '" + std::string(1, cLetter) + "'"));
}

Value frmVelmor::DBVelmorSeek(TDBBrowse*, const std::string& cSeek) {
  if (oStatusBarMain != nullptr) oStatusBarMain->SetItem(1, "Procura: " + cSeek, 1);
  if (oDT == nullptr || !oDT->lOpen()) return Value(false);
  // A list that stopped halfway could hide the name: it is read again first.
  if (!ReadAgainIfOwed(/*lQuiet=*/true)) return Value(false);
  const long long nKeyNo = oDT->KeyNo();
  if (oDT->Locate(SearchCondition(cSeek))) return Value(true);
  // A miss leaves the table at its end position; while typing, the contact stays.
  QApplication::beep();
  if (nKeyNo > 0) oDT->KeyGoto(nKeyNo);
  return Value(false);
}

void frmVelmor::DBVelmorSeekEnd(TDBBrowse*) {
  if (oStatusBarMain != nullptr) oStatusBarMain->SetItem(1, ListPanelText(), 1);
}

void frmVelmor::DBVelmorDblClick(TDBBrowse*, int, int, int) {
  // The edit command's own scope decides whether it runs.
  oBtEditarClick(nullptr);
}

bool frmVelmor::FormClose(QObject*, bool) {
  if (MSGNOYES(Utf8ToCp1252("Confirma saída do sistema?"), "Sair")) {
    // A state that cannot be written is only not remembered: the program still ends.
    static_cast<void>(SaveState());
    bQuit();
    return true;
  }
  return false;
}

}  // namespace velmor
