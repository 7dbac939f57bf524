// Changing the dataset from the grid: deleting, editing, appending and inserting rows, and
// the editor over the current cell.

#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

#include "core/Cp1252.h"
#include "core/ToString.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

namespace {

// A cell editor: Enter saves, Esc drops.
class CellEditor : public QLineEdit {
 public:
  CellEditor(QWidget* parent, std::function<void(bool)> done)
      : QLineEdit(parent), done_(std::move(done)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      done_(true);
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      done_(false);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

 private:
  std::function<void(bool)> done_;
};

}  // namespace

bool TDBBrowse::CanWrite() const {
  return dataSet_ != nullptr && dataSet_->lOpen() && !dataSet_->IsReadOnly();
}

bool TDBBrowse::Delete(bool lKeyboard) {
  if (lKeyboard && !lAllowDelete) return false;
  if (!CanWrite()) return false;
  if (OnDelete) {
    const Value answer = OnDelete(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  // NOTE: a delete the dataset refused is not reported as done, and nothing moved.
  if (!dataSet_->Delete()) return false;
  FireChange(true);
  return true;
}

bool TDBBrowse::Edit(bool /*lKeyboard*/) {
  if (!CanWrite() || dataSet_->Recno() == 0 || nLen < 1) return false;
  if (OnEdit) {
    const Value answer = OnEdit(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->lOnEdit() && !dataSet_->Edit()) return false;
  nEditMode = 1;
  StartCellEdit();
  return true;
}

bool TDBBrowse::Append(bool lKeyboard) {
  if (lKeyboard && !lAllowAppend) return false;
  if (!CanWrite()) return false;
  if (OnAppend) {
    const Value answer = OnAppend(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->AddNew()) return false;
  nEditMode = 2;
  StartCellEdit();
  viewport()->update();
  return true;
}

bool TDBBrowse::Insert(bool lKeyboard) {
  if (lKeyboard && !lAllowInsert) return false;
  if (!CanWrite()) return false;
  if (OnInsert) {
    const Value answer = OnInsert(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->AddNew()) return false;
  nEditMode = 3;
  StartCellEdit();
  viewport()->update();
  return true;
}

void TDBBrowse::StartCellEdit() {
  if (!IsDisplayed(nColSel)) return;
  TDBBrwColumn& col = aCols[static_cast<std::size_t>(nColSel)];
  if (col.nEditType <= 0 || col.oDataField() == nullptr) return;
  delete editor_;
  editor_ = new CellEditor(viewport(), [this](bool save) {
    QMetaObject::invokeMethod(
        this, [this, save] { EndEdit(save); }, Qt::QueuedConnection);
  });
  const int h = nRowHeight();
  editor_->setGeometry(ColumnLeft(nColSel), (nRowSel - 1) * h, ShownWidth(col), h);
  const Value v = nEditMode >= 2 ? col.oDataField()->GetValue() : col.GetValue();
  editor_->setText(v.IsNil() ? QString() : ToUnicode(AllTrim(TOSTRING(v, std::string_view()))));
  editor_->show();
  editor_->setFocus();
}

void TDBBrowse::EndEdit(bool lSave) {
  QLineEdit* editor = editor_;
  editor_ = nullptr;
  const int mode = nEditMode;
  nEditMode = 0;
  QString text;
  if (editor != nullptr) {
    text = editor->text();
    editor->hide();
    editor->deleteLater();
    setFocus();
  }
  if (mode == 0 || dataSet_ == nullptr) return;
  if (!lSave) {
    if (lAutoSave && dataSet_->lOnEdit()) dataSet_->Cancel();
    viewport()->update();
    return;
  }
  if (editor != nullptr && IsDisplayed(nColSel)) {
    TDataField* field = aCols[static_cast<std::size_t>(nColSel)].oDataField();
    if (field != nullptr) {
      bool ok = true;
      const std::string bytes = FromUnicode(text, &ok);
      if (field->cType == "N") {
        field->SetValue(Value(text.trimmed().toDouble()));
      } else if (ok) {
        field->SetValue(Value(bytes));
      }
    }
  }
  if (!lAutoSave || !dataSet_->lOnEdit()) return;
  if (dataSet_->Update() && mode >= 2) FireChange(true);
  viewport()->update();
}

}  // namespace velmor
