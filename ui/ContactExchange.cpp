#include "ui/ContactExchange.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Cp1252.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactImport.h"
#include "exchange/CsvColumns.h"
#include "exchange/ExchangeMessages.h"
#include "ui/CommandScope.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {

constexpr int kConnectionMenu = 33400;

QString Msg(int nNumber, std::initializer_list<std::string_view> aArgs = {}) {
  return ToUnicode(MsgText(nNumber, aArgs));
}

QString Filters() {
  return Msg(msg::kAllContactFilter) + ";;" + Msg(msg::kCsvFilter) + ";;" + Msg(msg::kVCardFilter);
}

// The format by the file's extension, else by its first bytes (a file to be written has
// none: CSV).
ContactFormat FormatOf(const QString& cPath, std::string_view bytes = {}) {
  if (auto f = FormatFromFileName(cPath.toStdString())) return *f;
  if (QByteArray::fromRawData(bytes.data(),
                              static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), 64)))
          .toUpper()
          .contains("BEGIN:VCARD"))
    return ContactFormat::kVCard;
  return ContactFormat::kCsv;
}

// What the user is asked before anything is written: how many contacts, in which
// encoding, the lines that cannot be taken, the names that exist already.
class ImportChoice : public QDialog {
 public:
  ImportChoice(QWidget* oParent, const QString& cPath, const ContactFileContents& contents,
               long long nExisting)
      : QDialog(oParent) {
    setWindowTitle(Msg(msg::kImportTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        Msg(msg::kFileSummary,
            {FromUnicode(cPath), std::to_string(contents.aContacts.size()), contents.cEncoding}),
        this));
    if (!contents.aProblems.empty()) {
      layout->addWidget(new QLabel(
          Msg(msg::kProblemsHeading, {std::to_string(contents.aProblems.size())}), this));
      auto* list = new QPlainTextEdit(this);
      list->setReadOnly(true);
      list->setObjectName("problems");
      QStringList lines;
      for (const FileProblem& p : contents.aProblems)
        lines << Msg(msg::kLineProblem, {std::to_string(p.nLine), p.cReason});
      list->setPlainText(lines.join(u'\n'));
      layout->addWidget(list);
    }
    if (nExisting > 0) {
      layout->addWidget(new QLabel(Msg(msg::kExistingNames, {std::to_string(nExisting)}), this));
      skipExisting_ = new QCheckBox(Msg(msg::kSkipExistingBox), this);
      layout->addWidget(skipExisting_);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(
        Msg(contents.aProblems.empty() ? msg::kImportButton : msg::kImportRestButton),
        QDialogButtonBox::AcceptRole);
    buttons->addButton(Msg(msg::kCancelButton), QDialogButtonBox::RejectRole);
    ok->setEnabled(!contents.aContacts.empty());
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }

  bool lSkipExisting() const { return skipExisting_ != nullptr && skipExisting_->isChecked(); }

 private:
  QCheckBox* skipExisting_{nullptr};
};

// The mapping step: what each column of a CSV file holds, one choice per column, before
// the file is read for its contacts. Import stays off until some column gives the name.
class ColumnMapping : public QDialog {
 public:
  ColumnMapping(QWidget* oParent, const QString& cPath, const CsvHeader& oHeader)
      : QDialog(oParent), header_(oHeader), choices_(MappingChoices()) {
    setWindowTitle(Msg(msg::kMappingTitle));
    setObjectName("mapping");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Msg(msg::kMappingText, {FromUnicode(cPath)}), this));
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < oHeader.aTitles.size(); ++i) {
      auto* box = new QComboBox(this);
      box->setObjectName(QStringLiteral("column%1").arg(i));
      const ColumnUse& use = i < oHeader.aUses.size() ? oHeader.aUses[i] : ColumnUse{};
      const int chosen = ChoiceOf(use);
      // A use no single choice names (a label column, a part of an address) stays
      // available as the title gave it.
      if (chosen < 0) box->addItem(Msg(msg::kMappingAsTitled), -1);
      for (std::size_t k = 0; k < choices_.size(); ++k)
        box->addItem(QString::fromStdString(choices_[k].cTitle), static_cast<int>(k));
      box->setCurrentIndex(chosen < 0 ? 0 : chosen);
      connect(box, &QComboBox::currentIndexChanged, this, [this] { Check(); });
      boxes_.push_back(box);
      form->addRow(QString::fromStdString(oHeader.aTitles[i]), box);
    }
    layout->addLayout(form);
    noName_ = new QLabel(Msg(msg::kMappingNoName), this);
    layout->addWidget(noName_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Msg(msg::kImportButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(Msg(msg::kCancelButton), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Check();
  }

  std::vector<ColumnUse> Uses() const {
    std::vector<ColumnUse> uses;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      const int k = boxes_[i]->currentData().toInt();
      uses.push_back(k < 0 ? header_.aUses[i] : choices_[static_cast<std::size_t>(k)].oUse);
    }
    return uses;
  }

 private:
  void Check() {
    const bool name = GivesName(Uses());
    ok_->setEnabled(name);
    noName_->setVisible(!name);
  }

  CsvHeader header_;
  std::vector<MappingChoice> choices_;
  std::vector<QComboBox*> boxes_;
  QPushButton* ok_{nullptr};
  QLabel* noName_{nullptr};
};

// A progress window with a cancel button; its answer goes on (true) or cancels.
class Progress {
 public:
  Progress(QWidget* oParent, int nLabel)
      : dialog_(Msg(nLabel), Msg(msg::kCancelButton), 0, 0, oParent) {
    dialog_.setWindowTitle(Msg(nLabel == msg::kImporting ? msg::kImportTitle : msg::kExportTitle));
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(0);
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
  }
  bool Step(long long nDone, long long nTotal) {
    if (nTotal > 0) {
      dialog_.setMaximum(static_cast<int>(std::min<long long>(nTotal, INT32_MAX)));
      dialog_.setValue(static_cast<int>(std::min<long long>(nDone, INT32_MAX)));
    }
    QApplication::processEvents();
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

// Opens the menu at a point of the screen.
class ContactMenu : public QObject {
 public:
  explicit ContactMenu(frmVelmor& oForm) : QObject(oForm.oDBVelmor), form_(oForm) {}

  bool eventFilter(QObject* oWatched, QEvent* oEvent) override {
    if (oEvent->type() == QEvent::ContextMenu) {
      Show(static_cast<QContextMenuEvent*>(oEvent)->globalPos());
      return true;
    }
    if (oEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(oEvent)->key() == Qt::Key_Menu) {
      const QWidget* grid = form_.oDBVelmor;
      Show(grid->mapToGlobal(QPoint(grid->width() / 3, grid->height() / 4)));
      return true;
    }
    return QObject::eventFilter(oWatched, oEvent);
  }

 private:
  void Show(const QPoint& at) {
    const CommandScope command(form_);
    if (!command) return;
    QMenu menu(form_.oDBVelmor);
    QAction* import = menu.addAction(Msg(msg::kImportMenu));
    QAction* exportAll = menu.addAction(Msg(msg::kExportMenu));
    QAction* connection = nullptr;
    if (form_.bConnection) {
      menu.addSeparator();
      connection = menu.addAction(Msg(kConnectionMenu));
    }
    QAction* chosen = menu.exec(at);
    if (chosen != nullptr && chosen == connection) {
      form_.ConnectionClick(&form_);
      return;
    }
    QString filter;
    if (chosen == import) {
      const QString path = QFileDialog::getOpenFileName(&form_, Msg(msg::kImportTitle), QString(),
                                                        Filters(), &filter);
      if (!path.isEmpty()) ImportContactFile(form_, path);
    } else if (chosen == exportAll) {
      const QString path = QFileDialog::getSaveFileName(
          &form_, Msg(msg::kExportTitle), QString(),
          Msg(msg::kCsvFilter) + ";;" + Msg(msg::kVCardFilter), &filter);
      if (path.isEmpty()) return;
      // A name typed without an extension takes the one of the filter chosen. The dialog
      // asked before replacing the name typed, not this one: asked here.
      QString file = path;
      if (!FormatFromFileName(file.toStdString())) {
        file += filter == Msg(msg::kVCardFilter) ? QStringLiteral(".vcf") : QStringLiteral(".csv");
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) == 0 &&
            !MSGNOYES(Value(MsgText(msg::kReplaceFile, {FromUnicode(file)}))))
          return;
      }
      ExportContactFile(form_, file);
    }
  }

  frmVelmor& form_;
};

// The rows the import added, as read right after it, for Ctrl+Z to take away again; none
// when the codes are not known or a row read does not hold the name that was sent (the
// code would then not be the import's).
Value ImportedRows(TDataSet& oDT, const ImportResult& result) {
  if (result.aAdded.empty() || static_cast<std::int64_t>(result.aAdded.size()) != result.nInserted)
    return {};
  const auto codeField = static_cast<std::size_t>(oDT.FieldPos("CODIGO"));
  const auto nameField = static_cast<std::size_t>(oDT.FieldPos("NOME"));
  if (codeField == 0 || nameField == 0) return {};
  std::vector<Value> codes;
  std::unordered_map<std::int64_t, std::string_view> sent;
  for (const AddedContact& c : result.aAdded) {
    codes.emplace_back(static_cast<long long>(c.nCode));
    sent.emplace(c.nCode, c.cName);
  }
  Value rows = oDT.RowsWithKeys(codes);
  if (rows.Len() != result.aAdded.size()) return {};
  for (const Value& row : rows.Elements()) {
    const auto name = sent.find(row[codeField].AsInteger());
    if (name == sent.end() || !row[nameField].IsText() ||
        TrimRight(row[nameField].AsText()) != TrimRight(name->second))
      return {};
  }
  return rows;
}

// The database the vCards name in their UID: the one the connection works in.
std::string DatabaseName(TDataSource& oDS) {
  const Value name = oDS.QueryValue("SELECT DATABASE()");
  return name.IsText() ? name.Text() : std::string();
}

}  // namespace

void InstallContactMenu(frmVelmor& oForm) {
  auto* menu = new ContactMenu(oForm);
  oForm.oDBVelmor->installEventFilter(menu);
  oForm.oDBVelmor->viewport()->installEventFilter(menu);
}

void ImportContactFile(frmVelmor& oForm, const QString& cPath) {
  std::string bytes;
  std::string error;
  if (!ReadContactBytes(cPath.toStdString(), &bytes, &error)) {
    MSGSTOP(Value(error));
    return;
  }
  const ContactFormat format = FormatOf(cPath, bytes);
  ContactFileContents contents = ReadContacts(bytes, format);
  if (format == ContactFormat::kCsv && MappingNeeded(contents.oHeader)) {
    ColumnMapping mapping(&oForm, cPath, contents.oHeader);
    if (mapping.exec() != QDialog::Accepted) return;
    const std::vector<ColumnUse> uses = mapping.Uses();
    contents = ReadContacts(bytes, format, TextEncoding::kDetect, &uses);
  }
  bytes = std::string();
  if (contents.nUtf8Line > 0 &&
      !MSGNOYES(Value(
          MsgText(msg::kMixedEncoding, {FromUnicode(cPath), std::to_string(contents.nUtf8Line)}) +
          "\n\n" + MsgText(msg::kReadAsCp1252))))
    return;
  std::vector<bool> exists;
  if (!contents.aContacts.empty() &&
      !FindExistingNames(*oForm.oDB, contents.aContacts, &exists, &error)) {
    MSGSTOP(Value(error));
    return;
  }
  ImportChoice choice(&oForm, cPath, contents, std::count(exists.begin(), exists.end(), true));
  if (choice.exec() != QDialog::Accepted) return;

  ImportOptions options;
  options.lSkipExisting = choice.lSkipExisting();
  auto progress = std::make_unique<Progress>(&oForm, msg::kImporting);
  options.bProgress = [&progress](std::int64_t nDone, std::int64_t nTotal) {
    return progress->Step(nDone, nTotal);
  };
  const ImportResult result = ImportContacts(*oForm.oDB, contents.aContacts, exists, options);
  // Gone before any box: the boxes belong to the main window, which it holds modal.
  progress.reset();
  if (result.nStatus == ImportResult::kCanceled) {
    MSGALERT(Value(MsgText(msg::kCanceled)));
    return;
  }
  if (result.nStatus == ImportResult::kFailed) {
    MSGSTOP(Value(result.cError));
    return;
  }
  if (result.nStatus == ImportResult::kAnswerLost) {
    // The table tells what the server kept.
    if (TDataSet* oDT = oForm.oDT; oDT != nullptr && oDT->lOpen()) oDT->Refresh(false);
    MSGSTOP(Value(result.cError));
    return;
  }
  Value added;
  if (TDataSet* oDT = oForm.oDT; oDT != nullptr && oDT->lOpen()) {
    oDT->Refresh(true);
    if (oDT->LastOutcome().lDone()) added = ImportedRows(*oDT, result);
    if (result.nFirstCode > 0)
      static_cast<void>(oDT->Locate(std::string(contact::kCode.cName) + " = " +
                                    std::to_string(result.nFirstCode)));
  }
  std::string done =
      MsgText(msg::kImported, {std::to_string(result.nInserted), std::to_string(result.nUpdated),
                               std::to_string(result.nSkipped)});
  if (result.nDetailsNotKept > 0)
    done += "\n\n" + MsgText(msg::kDetailsNotKept, {std::to_string(result.nDetailsNotKept)});
  MSGINFO(Value(done));
  if (added.IsArray()) oForm.RememberImport(added);
}

void ExportContactFile(frmVelmor& oForm, const QString& cPath) {
  if (oForm.oDT == nullptr || !oForm.oDT->lOpen()) return;
  // Every contact, not those that arrived so far.
  if (!oForm.WholeList()) return;
  ExportResult result;
  {
    // NOTE: the progress window goes before the answer's box comes: the box belongs to the
    // main window, which the progress window holds modal while it is up.
    Progress progress(&oForm, msg::kExporting);
    // Several contacts selected: only those.
    const Value selected = oForm.SelectedRows();
    const long long total =
        selected.IsArray() ? static_cast<long long>(selected.Len()) : oForm.oDT->KeyCount();
    const auto step = [&](std::int64_t nDone) { return progress.Step(nDone, total); };
    result = selected.IsArray() ? ExportDataSetRows(*oForm.oDT, oForm.oDBVelmor->SelectedKeys(),
                                                    cPath.toStdString(), FormatOf(cPath),
                                                    DatabaseName(*oForm.oDB), step, oForm.oDB)
                                : ExportDataSet(*oForm.oDT, cPath.toStdString(), FormatOf(cPath),
                                                DatabaseName(*oForm.oDB), step, oForm.oDB);
  }
  if (result.lOk) {
    MSGINFO(Value(MsgText(msg::kExported, {std::to_string(result.nWritten), FromUnicode(cPath)})));
  } else if (result.lCanceled) {
    MSGALERT(Value(MsgText(msg::kCanceled)));
  } else {
    MSGSTOP(Value(result.cError));
  }
}

}  // namespace velmor
