#pragma once
// The contact editor's list of details: one line per detail (kind, label, value) in a single
// item view over a small model. A cell gets an edit box only while it is edited, so a
// contact with many details opens as fast as one without any.
//
//   auto* lines = new TDetailLines(dialog);
//   lines->SetLines({...});                  // once, as the contact was read
//   auto* view = new TDetailsView(dialog);
//   view->setModel(lines);                   // the view makes its own TDetailEditors
//   lines->Judge(n);                         // the reason, kept on the line and shown

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Why cValue cannot be the value of a detail of kind cKind (a property name; the kinds
// checked are phones, e-mails and birthdays), in the user's language; "" when it can.
QString DetailValueProblem(std::string_view cKind, const QString& cValue);
// The value as stored: a birthday written day/month/year becomes year-month-day; any other
// value stays as it is (blanks at the ends dropped).
QString StoredDetailValue(std::string_view cKind, const QString& cValue);
// True when a and b name the same kind (property names ignore letter case).
bool SameDetailKind(std::string_view a, std::string_view b);
// The place of cKind (a property name, in any letter case) among contact::kShownKinds; -1
// when the list does not show that kind.
int ShownDetailKind(std::string_view cKind);

// One line of the list.
struct TDetailLine {
  std::string cKind;   // the kind as read, kept while its title stays chosen
  int nKind{0};        // the kind shown: a place among contact::kShownKinds
  QString cLabel;      // at most contact::kDetailLabel.nLength characters
  QString cValue;      // as typed, or as read
  bool lWhole{false};  // the value has line breaks: it is shown and kept, never edited
  QString cReason;     // why the value was refused; empty while it is not
};

// The lines: three columns titled after the details table's kind, label and value.
class TDetailLines : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kKindColumn = 0, kLabelColumn = 1, kValueColumn = 2, kColumns = 3 };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The kind as its place among the shown kinds (an int), the label or the value as text.
  // A value or a kind set judges the line again.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  int Count() const { return static_cast<int>(lines_.size()); }
  // Line n, from 0 (n < Count()).
  const TDetailLine& Line(int n) const { return lines_[static_cast<std::size_t>(n)]; }
  // The lines as read, all at once.
  void SetLines(std::vector<TDetailLine> aLines);
  // Adds a line at the end; answers its place.
  int Append(TDetailLine oLine);
  // Drops line n; the others keep what they hold.
  void Remove(int n);
  // Judges line n's value for its kind and keeps the reason on the line (none for a value
  // kept whole); answers it.
  QString Judge(int n);
  // While line n shows a reason, cTyped (the value being typed) is judged in its place, so
  // that the reason goes as soon as the value is right.
  void JudgeTyped(int n, const QString& cTyped);
  // Nothing can be changed: the dialog's boxes are read-only.
  void SetReadOnly(bool lReadOnly);
  bool lReadOnly() const { return readOnly_; }

 signals:
  // A line's reason came, changed or went.
  void ReasonsChanged();

 private:
  void SetReason(int n, const QString& cReason);

  std::vector<TDetailLine> lines_;
  bool readOnly_{false};
  mutable QIcon refused_;  // the mark of a refused value, loaded when first drawn
};

// The edit boxes of the cells, made only when a cell is edited: a list of the shown kinds
// for the kind, one-line boxes with the columns' lengths for the label and the value.
class TDetailEditors : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // Ends the edit in progress, if any, keeping what was typed.
  void CommitOpen();
  // The box of the cell being edited; nullptr while none is.
  QWidget* oOpen() const { return open_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  mutable QPointer<QWidget> open_;
};

// The view: no tab stops between its cells (Tab leaves the list), typing into a cell edits
// it, and Enter or F2 opens the current cell's box; Enter in a box keeps what it holds.
class TDetailsView : public QTableView {
  Q_OBJECT

 public:
  explicit TDetailsView(QWidget* parent);
  TDetailEditors* oEditors() const { return editors_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TDetailEditors* editors_{nullptr};
};

}  // namespace velmor
