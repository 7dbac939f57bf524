#include "ui/NovoContato.h"

#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

// The reasons a detail's value is refused, and what the name box says of a name without
// a letter the contact table can hold.
constexpr int kBadEmail = 33610;
constexpr int kBadPhone = 33611;
constexpr int kBadDate = 33612;
constexpr int kNameWithoutLatin = 33613;

// The size the dialog grows to when it lists the details; the name part keeps its place.
constexpr int kDetailsWidth = 470;
constexpr int kDetailsHeight = 300;

QString Reason(int nNumber) {
  return ToUnicode(MsgText(nNumber));
}

bool SameKind(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                      Qt::CaseInsensitive) == 0;
}

// The place of cKind among the kinds the list shows; -1 when it shows no such kind.
int ShownKind(std::string_view cKind) {
  for (int i = 0; i < static_cast<int>(std::size(contact::kShownKinds)); ++i) {
    if (SameKind(cKind, contact::kShownKinds[i].cProperty)) return i;
  }
  return -1;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A birthday as day/month/year, year-month-day, the eight digits of the latter, or a
// month and day without the year ("--MM-DD", "--MMDD"), as contact files write them.
QDate BirthdayOf(const QString& cValue) {
  for (const char* format : {"d/M/yyyy", "yyyy-MM-dd", "yyyyMMdd"}) {
    const QDate date = QDate::fromString(cValue, QString::fromLatin1(format));
    if (date.isValid()) return date;
  }
  return {};
}

bool YearlessBirthday(const QString& cValue) {
  static const QRegularExpression yearless(QStringLiteral("^--(\\d\\d)-?(\\d\\d)$"));
  const QRegularExpressionMatch m = yearless.match(cValue);
  // 2000 is a leap year: the 29th of February is a birthday too.
  return m.hasMatch() && QDate(2000, m.captured(1).toInt(), m.captured(2).toInt()).isValid();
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

QString DetailValueProblem(std::string_view cKind, const QString& cValue) {
  const QString value = cValue.trimmed();
  if (value.isEmpty()) return {};
  if (SameKind(cKind, contact::kEmail)) {
    // One "@" with something before it, and a domain of dotted names after it.
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.match(value).hasMatch() ? QString() : Reason(kBadEmail);
  }
  if (SameKind(cKind, contact::kPhone)) {
    static const QRegularExpression phone(QStringLiteral("^[0-9+().\\- ]*[0-9][0-9+().\\- ]*$"));
    return phone.match(value).hasMatch() ? QString() : Reason(kBadPhone);
  }
  if (SameKind(cKind, contact::kBirthday)) {
    return BirthdayOf(value).isValid() || YearlessBirthday(value) ? QString() : Reason(kBadDate);
  }
  return {};
}

QString StoredDetailValue(std::string_view cKind, const QString& cValue) {
  const QString value = cValue.trimmed();
  if (SameKind(cKind, contact::kBirthday) && value.contains(QLatin1Char('/'))) {
    const QDate date = BirthdayOf(value);
    if (date.isValid()) return date.toString(QStringLiteral("yyyy-MM-dd"));
  }
  return value;
}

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

  const int left = 8;
  const int width = kDetailsWidth - 2 * left;
  const struct {
    const contact::Column& column;
    int x;
  } heads[] = {
      {contact::kDetailKind, 0}, {contact::kDetailLabel, 112}, {contact::kDetailValue, 212}};
  for (const auto& head : heads) {
    auto* title = new QLabel(QString::fromUtf8(head.column.cTitle), this);
    title->setGeometry(left + 4 + head.x, 92, 96, 14);
  }
  oDetailsArea = new QScrollArea(this);
  oDetailsArea->setGeometry(left, 108, width, kDetailsHeight - 108 - 40);
  oDetailsArea->setWidgetResizable(true);
  oDetailsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(oDetailsArea);
  lines_ = new QVBoxLayout(inner);
  lines_->setContentsMargins(2, 2, 2, 2);
  lines_->setSpacing(2);
  lines_->addStretch(1);
  oDetailsArea->setWidget(inner);

  oAddLine = new QPushButton(QStringLiteral("Adicionar"), this);
  oAddLine->setGeometry(left, kDetailsHeight - 32, 100, 25);
  oAddLine->setAutoDefault(false);
  QObject::connect(oAddLine, &QPushButton::clicked, this, [this] {
    static_cast<void>(AddLine({contact::kShownKinds[0].cProperty, {}, {}}));
  });

  for (const contact::Detail& d : aDetails) {
    if (ShownKind(d.cKind) >= 0) static_cast<void>(AddLine(d));
  }
  // The list opens at its top, whichever line was added last.
  if (!aLines.empty()) aLines.front().oValue->setFocus(Qt::OtherFocusReason);
}

std::size_t TNovoContato::AddLine(const contact::Detail& oDetail) {
  DetailLine line;
  line.cKind = oDetail.cKind;
  line.oRow = new QWidget(oDetailsArea->widget());
  auto* grid = new QGridLayout(line.oRow);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);
  line.oKind = new QComboBox(line.oRow);
  for (const contact::DetailKind& kind : contact::kShownKinds)
    line.oKind->addItem(QString::fromUtf8(kind.cTitle));
  line.oKind->setCurrentIndex(std::max(0, ShownKind(oDetail.cKind)));
  line.oKind->setFixedWidth(108);
  line.oLabel = new QLineEdit(FromUtf8(oDetail.cLabel), line.oRow);
  line.oLabel->setFixedWidth(96);
  line.oLabel->setMaxLength(contact::kDetailLabel.nLength);
  line.oValue = new QLineEdit(FromUtf8(oDetail.cValue), line.oRow);
  // NOTE: a one-line box would lose the line breaks of a value that has them (an address or
  // a note from a contact file): such a value is shown and kept, not edited here.
  if (oDetail.cValue.find('\n') != std::string::npos) line.oValue->setReadOnly(true);
  line.oRemove = new QPushButton(QStringLiteral("Remover"), line.oRow);
  line.oRemove->setAutoDefault(false);
  line.oReason = new QLabel(line.oRow);
  // NOTE: a palette, not a style sheet: a style sheet per line costs as much as the rest of
  // the line, and the editor opens with every line of the contact.
  QPalette reasonColours = line.oReason->palette();
  reasonColours.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  line.oReason->setPalette(reasonColours);
  line.oReason->setWordWrap(true);
  line.oReason->hide();
  line.oLabel->setAccessibleName(QString::fromUtf8(contact::kDetailLabel.cTitle));
  line.oValue->setAccessibleName(QString::fromUtf8(contact::kDetailValue.cTitle));
  line.oKind->setAccessibleName(QString::fromUtf8(contact::kDetailKind.cTitle));
  grid->addWidget(line.oKind, 0, 0);
  grid->addWidget(line.oLabel, 0, 1);
  grid->addWidget(line.oValue, 0, 2);
  grid->addWidget(line.oRemove, 0, 3);
  grid->addWidget(line.oReason, 1, 0, 1, 4);
  grid->setColumnStretch(2, 1);

  QWidget* row = line.oRow;
  QObject::connect(line.oRemove, &QPushButton::clicked, this, [this, row] {
    for (std::size_t i = 0; i < aLines.size(); ++i) {
      if (aLines[i].oRow == row) {
        RemoveLine(i);
        return;
      }
    }
  });
  // A value is judged once the user leaves it; a reason shown goes as soon as it is right.
  QLineEdit* value = line.oValue;
  const auto judge = [this, row] {
    for (DetailLine& l : aLines) {
      if (l.oRow != row) continue;
      const int kind = l.oKind->currentIndex();
      const QString why = DetailValueProblem(kind >= 0 ? contact::kShownKinds[kind].cProperty : "",
                                             l.oValue->text());
      l.oReason->setText(why);
      l.oReason->setVisible(!why.isEmpty());
    }
  };
  QObject::connect(value, &QLineEdit::editingFinished, this, judge);
  QObject::connect(line.oKind, &QComboBox::currentIndexChanged, this, judge);
  QObject::connect(value, &QLineEdit::textEdited, this, [this, row, judge] {
    for (const DetailLine& l : aLines) {
      if (l.oRow == row && l.oReason->isVisible()) judge();
    }
  });

  lines_->insertWidget(lines_->count() - 1, line.oRow);
  // NOTE: a widget a layout takes into a shown window appears only once the event loop
  // has run; the line is there at once, for the focus to go to it.
  line.oRow->show();
  aLines.push_back(line);
  value->setFocus(Qt::OtherFocusReason);
  oDetailsArea->ensureWidgetVisible(line.oRow);
  return aLines.size() - 1;
}

void TNovoContato::RemoveLine(std::size_t n) {
  if (n >= aLines.size()) return;
  QWidget* row = aLines[n].oRow;
  aLines.erase(aLines.begin() + static_cast<std::ptrdiff_t>(n));
  lines_->removeWidget(row);
  row->hide();
  row->deleteLater();
  if (n < aLines.size()) {
    aLines[n].oValue->setFocus(Qt::OtherFocusReason);
  } else if (!aLines.empty()) {
    aLines.back().oValue->setFocus(Qt::OtherFocusReason);
  } else if (oAddLine != nullptr) {
    oAddLine->setFocus(Qt::OtherFocusReason);
  }
}

bool TNovoContato::DetailsValid() {
  // Read-only boxes: nothing will be saved.
  if (oDataSet != nullptr && !oDataSet->lOnEdit()) return true;
  QLineEdit* first = nullptr;
  for (DetailLine& l : aLines) {
    const int kind = l.oKind->currentIndex();
    const QString why =
        l.oValue->isReadOnly()
            ? QString()
            : DetailValueProblem(contact::kShownKinds[kind].cProperty, l.oValue->text());
    l.oReason->setText(why);
    l.oReason->setVisible(!why.isEmpty());
    if (!why.isEmpty() && first == nullptr) first = l.oValue;
  }
  if (first == nullptr) return true;
  oDetailsArea->ensureWidgetVisible(first);
  first->setFocus(Qt::OtherFocusReason);
  first->selectAll();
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
  for (const DetailLine& l : aLines) {
    const int kind = std::max(0, l.oKind->currentIndex());
    const char* property = contact::kShownKinds[kind].cProperty;
    const QString value =
        l.oValue->isReadOnly() ? l.oValue->text() : StoredDetailValue(property, l.oValue->text());
    if (value.trimmed().isEmpty()) continue;
    contact::Detail d;
    // A kind read in other letters ("tel") keeps its spelling while its title stays chosen.
    d.cKind = ShownKind(l.cKind) == kind ? l.cKind : std::string(property);
    const QByteArray label = l.oLabel->text().trimmed().toUtf8();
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
    if (SameKind(d.cKind, contact::kWrittenName)) {
      if (!nameTyped_) {
        out.push_back(d);
      } else if (written && !nameKept) {
        out.push_back({d.cKind, d.cLabel, *written});
      }
      nameKept = true;
    } else if (ShownKind(d.cKind) >= 0) {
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
    if (SameKind(d.cKind, contact::kWrittenName) && !d.cValue.empty()) {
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
  if (oDetailsArea != nullptr) oDetailsArea->verticalScrollBar()->setValue(0);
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
