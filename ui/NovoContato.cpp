#include "ui/NovoContato.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <algorithm>

#include "core/Cp1252.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Picture.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "exchange/ContactName.h"
#include "platform/Application.h"
#include "ui/DBEdit.h"

namespace velmor {

namespace {

// What the name box says of a name without a letter the contact table can hold.
constexpr int kNameWithoutLatin = 33613;

// The size the dialog grows to when it lists the details; the name part keeps its place.
constexpr int kDetailsWidth = 470;
constexpr int kDetailsHeight = 300;
// The list, the reason of its current line below it, and the buttons below that.
constexpr int kListLeft = 8;
constexpr int kListTop = 92;
constexpr int kReasonTop = 240;
constexpr int kButtonsTop = kDetailsHeight - 32;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TDetailLine LineOf(const contact::Detail& oDetail) {
  TDetailLine line;
  line.cKind = oDetail.cKind;
  line.nKind = std::max(0, ShownDetailKind(oDetail.cKind));
  line.cLabel = FromUtf8(oDetail.cLabel);
  line.cValue = FromUtf8(oDetail.cValue);
  line.lWhole = oDetail.cValue.find('\n') != std::string::npos;
  return line;
}

QPushButton* MakeButton(QWidget* oParent, const QRect& bounds, const char* cCaption, int nResult,
                        TNovoContato* oDialog) {
  auto* button = new QPushButton(QString::fromUtf8(cCaption), oParent);
  button->setGeometry(bounds);
  // Not a default button: Enter moves through the controls and clicks a focused button.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, oDialog, [oDialog, nResult] {
    if (nResult == 1 && !oDialog->NameGiven()) return;
    if (nResult == 1 && !oDialog->DetailsValid()) return;
    if (nResult == 1 && oDialog->OnGravar && !oDialog->OnGravar()) return;
    oDialog->nModalResult = nResult;
    oDialog->done(nResult);
  });
  return button;
}

// A label at its bounds; when the desktop's font is wider than the one the bounds were
// drawn for, the label grows to the left so that its text is not cut off and still ends
// before the box it names.
QLabel* MakeLabel(QWidget* oParent, const QRect& bounds, const QString& text, int nBoxLeft) {
  auto* label = new QLabel(text, oParent);
  const int needed = label->fontMetrics().horizontalAdvance(text) + 2;
  QRect fitted = bounds;
  if (needed > bounds.width()) {
    fitted.setLeft(std::max(0, std::min(bounds.left(), nBoxLeft - 2 - needed)));
    fitted.setWidth(std::max(needed, bounds.width()));
  }
  label->setGeometry(fitted);
  return label;
}

}  // namespace

std::string StoredContactName(const QString& cName) {
  QString kept;
  for (const char32_t ch : LatinTransliteration(cName).toUpper().toUcs4()) {
    if (ch >= 0x20 && ch != 0x7F && ToCp1252(ch) >= 0) kept += QString::fromUcs4(&ch, 1);
  }
  kept = kept.simplified();
  if (kept.size() > contact::kName.nLength) kept = kept.left(contact::kName.nLength).trimmed();
  return FromUnicode(kept);
}

TNovoContato::TNovoContato() = default;

TNovoContato::~TNovoContato() {
  if (application_ != nullptr) application_->DelForm(this);
}

TNovoContato* TNovoContato::New(TApplication& oParent) {
  application_ = &oParent;
  oParent.AddForm(this);
  CreateForm(true);
  FormInitialize(this);
  return this;
}

TNovoContato* TNovoContato::CreateForm(bool lCreate) {
  if (!lCreate) return this;
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Contatos"));
  setFont(QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 8));
  // Where the window was placed on purpose: not centred.
  move(469, 162);
  resize(330, 90);

  oGetCodigo = new TDBMaskEdit(this);
  oGetCodigo->setGeometry(68, 24, 90, 20);
  oGetCodigo->setEnabled(false);
  oGetCodigo->SetMaxLength(6);
  oGetCodigo->lAutoSelect = true;
  oGetCodigo->cPicture = "999999";
  oGetCodigo->SetDataField(contact::kCode.cField);
  oGetCodigo->OnCreate = [this](TDBEdit* oSender) { AtribuitDataSet(oSender); };
  oGetCodigo->Create();

  oGetNome = new TDBEditBtn(this);
  oGetNome->setGeometry(68, 52, 90, 20);
  oGetNome->nCharCase = 1;
  oGetNome->lTrimmed = true;
  oGetNome->lAutoSelect = true;
  oGetNome->SetDataField(contact::kName.cField);
  oGetNome->OnCreate = [this](TDBEdit* oSender) { AtribuitDataSet(oSender); };
  oGetNome->Create();

  oLabel1 = MakeLabel(this, QRect(32, 28, 34, 14), QString::fromUtf8(contact::kCode.cTitle), 68);
  oLabel2 = MakeLabel(this, QRect(32, 56, 29, 14), QString::fromUtf8(contact::kName.cTitle), 68);
  // A screen reader names each box after its label.
  oLabel1->setBuddy(oGetCodigo);
  oLabel2->setBuddy(oGetNome);

  oButton1 = MakeButton(this, QRect(180, 20, 134, 25), "Gravar", 1, this);
  oButton2 = MakeButton(this, QRect(180, 52, 134, 25), "Cancelar", 2, this);
  if (lDetails) CreateDetails();
  return this;
}

void TNovoContato::CreateDetails() {
  resize(kDetailsWidth, kDetailsHeight);
  oGetNome->lAnyText = true;
  oGetNome->bStoredText = [](const QString& cTyped) { return StoredContactName(cTyped); };
  QObject::connect(oGetNome, &QLineEdit::textEdited, this, [this](const QString& text) {
    nameTyped_ = true;
    typedName_ = text;
  });

  const int width = kDetailsWidth - 2 * kListLeft;
  // NOTE: the lines are in the model before the view sees it: the view then lays them out
  // once, and no line gets a widget of its own until a cell of it is edited.
  oLines = new TDetailLines(this);
  std::vector<TDetailLine> lines;
  for (const contact::Detail& d : aDetails) {
    if (ShownDetailKind(d.cKind) >= 0) lines.push_back(LineOf(d));
  }
  oLines->SetLines(std::move(lines));
  oDetails = new TDetailsView(this);
  oDetails->setGeometry(kListLeft, kListTop, width, kReasonTop - 4 - kListTop);
  oDetails->setModel(oLines);
  oDetails->setAccessibleName(QStringLiteral("Detalhes"));
  oDetails->setColumnWidth(TDetailLines::kKindColumn, 108);
  oDetails->setColumnWidth(TDetailLines::kLabelColumn, 100);

  oReason = new QLabel(this);
  oReason->setGeometry(kListLeft, kReasonTop, width, kButtonsTop - 2 - kReasonTop);
  oReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  oReason->setWordWrap(true);
  // NOTE: a palette, not a style sheet: a style sheet costs more than the rest of the list.
  QPalette reasonColours = oReason->palette();
  reasonColours.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  oReason->setPalette(reasonColours);

  oAddLine = new QPushButton(QStringLiteral("Adicionar"), this);
  oAddLine->setGeometry(kListLeft, kButtonsTop, 100, 25);
  oAddLine->setAutoDefault(false);
  QObject::connect(oAddLine, &QPushButton::clicked, this, [this] {
    static_cast<void>(AddLine({contact::kShownKinds[0].cProperty, {}, {}}));
  });
  oRemoveLine = new QPushButton(QStringLiteral("Remover"), this);
  oRemoveLine->setGeometry(kListLeft + 104, kButtonsTop, 100, 25);
  oRemoveLine->setAutoDefault(false);
  QObject::connect(oRemoveLine, &QPushButton::clicked, this, [this] {
    const QModelIndex current = oDetails->currentIndex();
    if (current.isValid()) RemoveLine(static_cast<std::size_t>(current.row()));
  });

  QObject::connect(oLines, &TDetailLines::ReasonsChanged, this, [this] { ShowReason(); });
  QObject::connect(oDetails->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    ShowReason();
    UpdateLineButtons();
  });
  // The list opens at its top: Tab into it lands on the first line's value.
  if (oLines->Count() > 0) {
    oDetails->selectionModel()->setCurrentIndex(oLines->index(0, TDetailLines::kValueColumn),
                                                QItemSelectionModel::NoUpdate);
  }
  UpdateLineButtons();
}

std::size_t TNovoContato::LineCount() const {
  return oLines != nullptr ? static_cast<std::size_t>(oLines->Count()) : 0;
}

std::size_t TNovoContato::AddLine(const contact::Detail& oDetail) {
  if (oLines == nullptr) return 0;
  const int n = oLines->Append(LineOf(oDetail));
  const QModelIndex value = oLines->index(n, TDetailLines::kValueColumn);
  oDetails->setCurrentIndex(value);
  oDetails->scrollTo(value);
  // Typing goes into the new line's value at once.
  oDetails->setFocus(Qt::OtherFocusReason);
  UpdateLineButtons();
  return static_cast<std::size_t>(n);
}

void TNovoContato::RemoveLine(std::size_t n) {
  if (oLines == nullptr || n >= LineCount()) return;
  oLines->Remove(static_cast<int>(n));
  const int left = oLines->Count();
  if (left > 0) {
    // The line that took its place, or the last one.
    const QModelIndex value =
        oLines->index(std::min(static_cast<int>(n), left - 1), TDetailLines::kValueColumn);
    oDetails->setCurrentIndex(value);
    oDetails->scrollTo(value);
    oDetails->setFocus(Qt::OtherFocusReason);
  } else if (oAddLine->isEnabled()) {
    oAddLine->setFocus(Qt::OtherFocusReason);
  }
  UpdateLineButtons();
  ShowReason();
}

void TNovoContato::ShowReason() {
  if (oDetails == nullptr) return;
  const QModelIndex current = oDetails->currentIndex();
  const QString why = current.isValid() && current.row() < oLines->Count()
                          ? oLines->Line(current.row()).cReason
                          : QString();
  if (oReason->text() == why) return;
  oReason->setText(why);
  // A screen reader hears it with the list, as a sighted user sees it below it.
  oDetails->setAccessibleDescription(why);
}

void TNovoContato::UpdateLineButtons() {
  if (oLines == nullptr) return;
  const bool editable = !oLines->lReadOnly();
  oAddLine->setEnabled(editable);
  oRemoveLine->setEnabled(editable && oDetails->currentIndex().isValid());
}

bool TNovoContato::DetailsValid() {
  if (oDetails != nullptr) oDetails->oEditors()->CommitOpen();
  // Read-only boxes: nothing will be saved.
  if (oDataSet != nullptr && !oDataSet->lOnEdit()) return true;
  if (oLines == nullptr) return true;
  int first = -1;
  for (int n = 0; n < oLines->Count(); ++n) {
    if (!oLines->Judge(n).isEmpty() && first < 0) first = n;
  }
  if (first < 0) return true;
  const QModelIndex value = oLines->index(first, TDetailLines::kValueColumn);
  oDetails->setCurrentIndex(value);
  oDetails->scrollTo(value);
  oDetails->setFocus(Qt::OtherFocusReason);
  // Open with the value selected: what is typed replaces it.
  oDetails->edit(value);
  return false;
}

std::optional<std::string> TNovoContato::TypedWrittenName() const {
  const QString typed = typedName_.trimmed();
  if (IsCp1252(typed)) return std::nullopt;
  const QByteArray utf8 = typed.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::vector<contact::Detail> TNovoContato::Details() const {
  std::vector<contact::Detail> lines;
  for (int n = 0; n < (oLines != nullptr ? oLines->Count() : 0); ++n) {
    const TDetailLine& l = oLines->Line(n);
    const char* property = contact::kShownKinds[l.nKind].cProperty;
    const QString value = l.lWhole ? l.cValue : StoredDetailValue(property, l.cValue);
    if (value.trimmed().isEmpty()) continue;
    contact::Detail d;
    // A kind read in other letters ("tel") keeps its spelling while its title stays chosen.
    d.cKind = ShownDetailKind(l.cKind) == l.nKind ? l.cKind : std::string(property);
    const QByteArray label = l.cLabel.trimmed().toUtf8();
    const QByteArray text = value.toUtf8();
    d.cLabel.assign(label.constData(), static_cast<std::size_t>(label.size()));
    d.cValue.assign(text.constData(), static_cast<std::size_t>(text.size()));
    lines.push_back(std::move(d));
  }
  // The name as written: what the user typed, or as read while the name stays untouched.
  const std::optional<std::string> written = nameTyped_ ? TypedWrittenName() : std::nullopt;
  std::vector<contact::Detail> out;
  std::size_t next = 0;
  bool nameKept = false;
  for (const contact::Detail& d : aDetails) {
    if (SameDetailKind(d.cKind, contact::kWrittenName)) {
      if (!nameTyped_) {
        out.push_back(d);
      } else if (written && !nameKept) {
        out.push_back({d.cKind, d.cLabel, *written});
      }
      nameKept = true;
    } else if (ShownDetailKind(d.cKind) >= 0) {
      if (next < lines.size()) out.push_back(lines[next++]);
    } else {
      out.push_back(d);
    }
  }
  out.insert(out.end(), lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end());
  if (written && !nameKept) out.insert(out.begin(), {contact::kWrittenName, {}, *written});
  return out;
}

void TNovoContato::ShowWrittenName() {
  if (!lDetails || oGetNome == nullptr || !oDataSet || !oDataSet->lOnEdit()) return;
  for (const contact::Detail& d : aDetails) {
    if (SameDetailKind(d.cKind, contact::kWrittenName) && !d.cValue.empty()) {
      // Shown, not typed: the field keeps the name as the contact table holds it.
      oGetNome->ShowText(FromUtf8(d.cValue));
      return;
    }
  }
}

void TNovoContato::ShowTypedName() {
  if (nameTyped_ && oGetNome != nullptr && oGetNome->text() != typedName_)
    oGetNome->ShowText(typedName_);
}

void TNovoContato::AtribuitDataSet(TDBEdit* oSender) {
  oSender->AssignDataSet(oDataSet);
}

void TNovoContato::FormInitialize(QWidget* /*oSender*/) {
  if (oDataSet == nullptr) return;
  // A refusal is reported by the dataset; the boxes then stay read-only.
  if (lEdita) {
    static_cast<void>(oDataSet->Edit());
  } else {
    static_cast<void>(oDataSet->AddNew());
  }
  ShowWrittenName();
  // A refused add or edit leaves the boxes read-only: the list is too, as nothing is saved.
  if (oLines != nullptr) {
    oLines->SetReadOnly(!oDataSet->lOnEdit());
    UpdateLineButtons();
  }
}

bool TNovoContato::NameGiven() {
  // Read-only boxes (the dataset refused to edit): there is nothing to save, nor to ask.
  if (oDataSet != nullptr && !oDataSet->lOnEdit()) return true;
  if (oGetNome == nullptr) return true;
  if (!oGetNome->text().trimmed().isEmpty()) {
    if (!lDetails || IsCp1252(oGetNome->text()) || !StoredContactName(oGetNome->text()).empty())
      return true;
    // The contact table would get an empty name: nothing of it has a Latin letter.
    MSGSTOP(MsgText(kNameWithoutLatin), "Aviso");
    oGetNome->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // A contact is known by its name: a row without one could not be found again.
  MSGSTOP("Informe o nome do contato!", "Aviso");
  oGetNome->setFocus(Qt::OtherFocusReason);
  return false;
}

void TNovoContato::keyPressEvent(QKeyEvent* event) {
  // Esc is "Cancelar": what was typed is dropped, exactly as by the button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      oButton2 != nullptr) {
    event->accept();
    oButton2->click();
    return;
  }
  TProgramDialog::keyPressEvent(event);
}

int TNovoContato::ShowModal() {
  nModalResult = 0;
  if (oGetNome != nullptr) oGetNome->setFocus(Qt::OtherFocusReason);
  if (oDetails != nullptr) oDetails->scrollToTop();
  exec();
  return nModalResult;
}

std::string PEGACODIGO(TDataSource* oDS, QWidget* /*oWindow*/) {
  if (oDS == nullptr) return {};
  const Value next = oDS->NextCode(contact::kTable);
  if (next.IsNil()) return {};
  return TRANSFORM(next, "@E 9,999,999");
}

}  // namespace velmor
