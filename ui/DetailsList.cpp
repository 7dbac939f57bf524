#include "ui/DetailsList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <iterator>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/ContactTable.h"

namespace velmor {

namespace {

// The reasons a detail's value is refused.
constexpr int kBadEmail = 33610;
constexpr int kBadPhone = 33611;
constexpr int kBadDate = 33612;

// The colour of a refused value and of its reason.
const QColor kRefusedColour(0xB0, 0x00, 0x00);

QString Reason(int nNumber) {
  return ToUnicode(MsgText(nNumber));
}

QString FromUtf8(const char* text) {
  return QString::fromUtf8(text);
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

const char* PropertyOf(int nKind) {
  return contact::kShownKinds[std::clamp(nKind, 0,
                                         static_cast<int>(std::size(contact::kShownKinds)) - 1)]
      .cProperty;
}

const contact::Column& ColumnOf(int nColumn) {
  switch (nColumn) {
    case TDetailLines::kKindColumn:
      return contact::kDetailKind;
    case TDetailLines::kLabelColumn:
      return contact::kDetailLabel;
    default:
      return contact::kDetailValue;
  }
}

// A value kept whole shows its lines on one, each break as a return sign.
QString OneLine(const QString& cValue) {
  QString shown = cValue;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\n'), QStringLiteral(" \u21B5 "));
  return shown;
}

}  // namespace

QString DetailValueProblem(std::string_view cKind, const QString& cValue) {
  const QString value = cValue.trimmed();
  if (value.isEmpty()) return {};
  if (SameDetailKind(cKind, contact::kEmail)) {
    // One "@" with something before it, and a domain of dotted names after it.
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.match(value).hasMatch() ? QString() : Reason(kBadEmail);
  }
  if (SameDetailKind(cKind, contact::kPhone)) {
    static const QRegularExpression phone(QStringLiteral("^[0-9+().\\- ]*[0-9][0-9+().\\- ]*$"));
    return phone.match(value).hasMatch() ? QString() : Reason(kBadPhone);
  }
  if (SameDetailKind(cKind, contact::kBirthday)) {
    return BirthdayOf(value).isValid() || YearlessBirthday(value) ? QString() : Reason(kBadDate);
  }
  return {};
}

QString StoredDetailValue(std::string_view cKind, const QString& cValue) {
  const QString value = cValue.trimmed();
  if (SameDetailKind(cKind, contact::kBirthday) && value.contains(QLatin1Char('/'))) {
    const QDate date = BirthdayOf(value);
    if (date.isValid()) return date.toString(QStringLiteral("yyyy-MM-dd"));
  }
  return value;
}

bool SameDetailKind(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                      Qt::CaseInsensitive) == 0;
}

int ShownDetailKind(std::string_view cKind) {
  for (int i = 0; i < static_cast<int>(std::size(contact::kShownKinds)); ++i) {
    if (SameDetailKind(cKind, contact::kShownKinds[i].cProperty)) return i;
  }
  return -1;
}

// --- The lines ----------------------------------------------------------------------------

int TDetailLines::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int TDetailLines::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TDetailLines::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const TDetailLine& line = Line(index.row());
  switch (index.column()) {
    case kKindColumn:
      if (role == Qt::EditRole) return line.nKind;
      if (role == Qt::DisplayRole) return FromUtf8(contact::kShownKinds[line.nKind].cTitle);
      return {};
    case kLabelColumn:
      if (role == Qt::DisplayRole || role == Qt::EditRole) return line.cLabel;
      return {};
    case kValueColumn:
      switch (role) {
        case Qt::DisplayRole:
          return line.lWhole ? OneLine(line.cValue) : line.cValue;
        case Qt::EditRole:
          return line.cValue;
        case Qt::ToolTipRole:
          // The reason, or the whole value (the cell may show only its beginning).
          return line.cReason.isEmpty() ? line.cValue : line.cReason;
        case Qt::AccessibleDescriptionRole:
          return line.cReason;
        case Qt::ForegroundRole:
          if (line.cReason.isEmpty()) return {};
          return kRefusedColour;
        case Qt::DecorationRole:
          if (line.cReason.isEmpty()) return {};
          if (refused_.isNull())
            refused_ = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
          return refused_;
        default:
          return {};
      }
    default:
      return {};
  }
}

QVariant TDetailLines::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns)
    return QAbstractTableModel::headerData(section, orientation, role);
  return FromUtf8(ColumnOf(section).cTitle);
}

Qt::ItemFlags TDetailLines::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags kept = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (readOnly_) return kept;
  // NOTE: a one-line box would lose the line breaks of a value that has them (an address or
  // a note from a contact file): such a value is shown and kept, not edited here.
  if (index.column() == kValueColumn && Line(index.row()).lWhole) return kept;
  return kept | Qt::ItemIsEditable;
}

bool TDetailLines::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  TDetailLine& line = lines_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kKindColumn: {
      const int kind = value.toInt();
      if (kind < 0 || kind >= static_cast<int>(std::size(contact::kShownKinds))) return false;
      line.nKind = kind;
      break;
    }
    case kLabelColumn:
      line.cLabel = value.toString().left(contact::kDetailLabel.nLength);
      break;
    default:
      line.cValue = value.toString();
      break;
  }
  emit dataChanged(index, index);
  // A value is judged once the user leaves it, and again when its kind changes.
  if (index.column() != kLabelColumn) static_cast<void>(Judge(index.row()));
  return true;
}

void TDetailLines::SetLines(std::vector<TDetailLine> aLines) {
  beginResetModel();
  lines_ = std::move(aLines);
  endResetModel();
  emit ReasonsChanged();
}

int TDetailLines::Append(TDetailLine oLine) {
  const int n = Count();
  beginInsertRows({}, n, n);
  lines_.push_back(std::move(oLine));
  endInsertRows();
  return n;
}

void TDetailLines::Remove(int n) {
  if (n < 0 || n >= Count()) return;
  beginRemoveRows({}, n, n);
  lines_.erase(lines_.begin() + n);
  endRemoveRows();
  emit ReasonsChanged();
}

QString TDetailLines::Judge(int n) {
  if (n < 0 || n >= Count()) return {};
  const TDetailLine& line = Line(n);
  SetReason(n, line.lWhole ? QString() : DetailValueProblem(PropertyOf(line.nKind), line.cValue));
  return Line(n).cReason;
}

void TDetailLines::JudgeTyped(int n, const QString& cTyped) {
  if (n < 0 || n >= Count() || Line(n).cReason.isEmpty()) return;
  SetReason(n, DetailValueProblem(PropertyOf(Line(n).nKind), cTyped));
}

void TDetailLines::SetReadOnly(bool lReadOnly) {
  if (readOnly_ == lReadOnly) return;
  // NOTE: not a reset, which would lose the current line; a view asks for the flags anew
  // whenever a cell is to be edited.
  readOnly_ = lReadOnly;
  if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, kColumns - 1));
}

void TDetailLines::SetReason(int n, const QString& cReason) {
  TDetailLine& line = lines_[static_cast<std::size_t>(n)];
  if (line.cReason == cReason) return;
  line.cReason = cReason;
  emit dataChanged(index(n, 0), index(n, kColumns - 1));
  emit ReasonsChanged();
}

// --- The edit boxes ---------------------------------------------------------------------

QWidget* TDetailEditors::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                      const QModelIndex& index) const {
  const contact::Column& column = ColumnOf(index.column());
  QWidget* editor = nullptr;
  if (index.column() == TDetailLines::kKindColumn) {
    auto* kinds = new QComboBox(parent);
    for (const contact::DetailKind& kind : contact::kShownKinds)
      kinds->addItem(FromUtf8(kind.cTitle));
    // A kind chosen is taken at once: the value is judged for it while the list is open.
    QObject::connect(kinds, &QComboBox::activated, this,
                     [this, kinds] { emit const_cast<TDetailEditors*>(this)->commitData(kinds); });
    editor = kinds;
  } else {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(column.nLength);
    box->setFrame(false);
    if (index.column() == TDetailLines::kValueColumn) {
      // A reason shown goes as soon as the value typed is right.
      const QPersistentModelIndex cell(index);
      QObject::connect(box, &QLineEdit::textEdited, this, [cell](const QString& typed) {
        auto* lines = qobject_cast<TDetailLines*>(const_cast<QAbstractItemModel*>(cell.model()));
        if (lines != nullptr && cell.isValid()) lines->JudgeTyped(cell.row(), typed);
      });
    }
    editor = box;
  }
  editor->setAccessibleName(FromUtf8(column.cTitle));
  open_ = editor;
  return editor;
}

void TDetailEditors::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (open_ == editor) open_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

void TDetailEditors::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* kinds = qobject_cast<QComboBox*>(editor)) {
    kinds->setCurrentIndex(index.data(Qt::EditRole).toInt());
  } else if (auto* box = qobject_cast<QLineEdit*>(editor)) {
    // NOTE: never over what the user typed: the list tells of changes it made itself (a
    // reason that came or went) while the box is open.
    const QString text = index.data(Qt::EditRole).toString();
    if (!box->isModified() && box->text() != text) box->setText(text);
  }
}

void TDetailEditors::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  if (auto* kinds = qobject_cast<QComboBox*>(editor)) {
    if (model->data(index, Qt::EditRole).toInt() != kinds->currentIndex())
      model->setData(index, kinds->currentIndex());
  } else if (auto* box = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, box->text());
  }
}

void TDetailEditors::CommitOpen() {
  QWidget* editor = open_;
  if (editor == nullptr) return;
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TDetailEditors::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor != nullptr && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // NOTE: Enter ends the edit here: let through, it would reach the dialog, which takes
    // Enter for Tab and would move the focus out of the list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// --- The view ---------------------------------------------------------------------------

TDetailsView::TDetailsView(QWidget* parent) : QTableView(parent) {
  editors_ = new TDetailEditors(this);
  setItemDelegate(editors_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // Tab goes on to the next control; the arrows move between the cells.
  setTabKeyNavigation(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalHeader()->hide();
  // The titles only name the columns: a click on one neither sorts nor selects.
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  // One line of text and the frame of a list of kinds: fixed, so that no line is measured.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void TDetailsView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // NOTE: only when the view itself has the focus: an edit box lets an Enter it does not
  // use come back here, and opening a box then would never end.
  if (enter && hasFocus() && state() != QAbstractItemView::EditingState &&
      currentIndex().isValid()) {
    // A cell that cannot be edited keeps the Enter too: Enter never leaves the list, as it
    // would only for some cells.
    event->accept();
    if (currentIndex().flags() & Qt::ItemIsEditable) edit(currentIndex());
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace velmor
