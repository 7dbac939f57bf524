#include "data/dataset/DataControl.h"

#include "core/Log.h"
#include "core/ScopedValue.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"

namespace velmor {

TDataControl::~TDataControl() {
  if (dataSet_ != nullptr) dataSet_->DelLinkedControl(this);
}

void TDataControl::SetDataSet(TDataSet* oNew, bool lKeepWhileEditing) {
  if (dataSet_ != nullptr) {
    // NOTE: a control is linked to one dataset at a time. Keeping the old link while
    // linking a new one would leave the old dataset writing through a control that now
    // shows another's field, so "keep" leaves everything as it is.
    if (lKeepWhileEditing && dataSet_->lOnEdit()) return;
    TDataSet* old = dataSet_;
    dataSet_ = nullptr;
    old->DelLinkedControl(this);
    ResetDataField();
  }
  if (oNew != nullptr) {
    dataSet_ = oNew;
    oNew->AddLinkedControl(this);
    if (field_ != nullptr || !fieldName_.empty()) SetFieldObject();
  }
}

void TDataControl::SetFieldObject(std::string_view cName) {
  TDataField* found = dataSet_ != nullptr ? dataSet_->oFieldByName(cName) : nullptr;
  if (found != nullptr) {
    SetFieldObject(found);
    return;
  }
  // Not a field yet: kept, to be bound when the dataset opens.
  field_ = nullptr;
  fieldName_ = std::string(cName);
}

void TDataControl::SetFieldObject(TDataField* oField) {
  if (oField == nullptr) {
    field_ = nullptr;
    fieldName_.clear();
    return;
  }
  if (dataSet_ == nullptr && oField->oDataSet() != nullptr) {
    dataSet_ = oField->oDataSet();
    dataSet_->AddLinkedControl(this);
  }
  field_ = oField;
  fieldName_ = oField->cName;
  if (!ShowFieldValue()) {
    LOGDEBUG("QUINTOR Warning: Incorrect type on field " + fieldName_ +
             ", type: " + std::string(1, oField->GetValue().TypeLetter()));
    field_ = nullptr;
    fieldName_.clear();
  }
}

void TDataControl::SetFieldObject() {
  if (field_ != nullptr) {
    SetFieldObject(field_->cName);
  } else if (!fieldName_.empty()) {
    SetFieldObject(std::string(fieldName_));
  }
}

void TDataControl::ResetDataField() {
  if (field_ == nullptr) return;
  fieldName_ = field_->cName;
  field_ = nullptr;
}

Value TDataControl::GetData() {
  if (field_ == nullptr) {
    LOGDEBUG("QUINTOR: " + ClassName() + ":oDataField is not a valid TDataField Object" +
             (fieldName_.empty() ? std::string(" (NIL)") : " (" + fieldName_ + ")"));
    return Value();
  }
  Value value = field_->GetValue();
  if (value.IsNil()) value = field_->DefValue;
  SetValue(value);
  return value;
}

void TDataControl::SetData() {
  if (field_ != nullptr && lAutoSave) field_->SetValue(ControlValue(), true);
}

void TDataControl::Refresh(const Notification* /*oNotice*/) {
  static_cast<void>(ShowFieldValue());
}

bool TDataControl::ShowFieldValue() {
  if (field_ == nullptr || dataSet_ == nullptr || dataSet_->lOnEdit()) return true;
  ScopedValue showing(showing_, true);
  return ShowValue(field_->GetValue());
}

void TDataControl::SetValue(const Value& xValue) {
  ScopedValue showing(showing_, true);
  static_cast<void>(ShowValue(xValue));
}

void TDataControl::ValueChanged() {
  if (showing_ || field_ == nullptr || dataSet_ == nullptr || !dataSet_->lOnEdit()) return;
  field_->SetValue(ControlValue(), true);
}

}  // namespace velmor
