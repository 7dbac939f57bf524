#include "data/dataset/DataField.h"

#include <utility>

#include "core/Log.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataSet.h"

namespace velmor {

TDataField::TDataField(TDataSet* oDataSet, int nIndex, std::string cName, Kind eKind)
    : nIndex(nIndex), dataSet_(oDataSet), kind_(eKind) {
  this->cName = std::move(cName);
  nSQLType = Value("");
  cDbfName = this->cName;
}

Value TDataField::GetValue(bool lStored) {
  if (OnGetValue) {
    value_ = OnGetValue(this, lStored);
  } else {
    switch (kind_) {
      case Kind::Column:
        value_ = dataSet_ != nullptr ? dataSet_->FieldGet(nIndex, lStored) : Value();
        break;
      case Kind::UserVar:
        break;
      case Kind::Calculated:
        value_ = bGetValue ? bGetValue(this) : Value();
        break;
    }
  }
  return value_;
}

Value TDataField::SetValue(const Value& xValue, bool lNoControls) {
  if (OnSetValue) {
    value_ = OnSetValue(this, xValue, lNoControls);
    return value_;
  }
  const Value x = lSetNullIfEmpty && IsEmptyValue(xValue) ? Value() : xValue;
  switch (kind_) {
    case Kind::Column:
      if (dataSet_ != nullptr) value_ = dataSet_->FieldPut(nIndex, x, lNoControls);
      break;
    case Kind::UserVar:
      if (!x.IsNil()) value_ = x;
      break;
    case Kind::Calculated:
      break;
  }
  return value_;
}

bool TDataField::lModified() {
  if (modified_.has_value()) return *modified_;
  // NOTE: compared exactly (numbers by value). The language's "=" would call "MARIAS"
  // equal to "MARIA", and a lengthened name would then never be written back.
  return !(GetValue() == InitValue());
}

Value TDataField::FieldGet(bool lStored) {
  return dataSet_ != nullptr ? dataSet_->FieldGet(nIndex, lStored) : Value();
}

Value TDataField::FieldPut(const Value& xValue) {
  return dataSet_ != nullptr ? dataSet_->FieldPut(nIndex, xValue, true) : xValue;
}

Value TDataField::Load() {
  modified_.reset();
  return GetValue();
}

Value TDataField::Blank() {
  modified_ = lEditable && !DefValue.IsNil();
  // NOTE: arrays are shared by reference; every new row gets its own copy of an array
  // default, or all of them would write into the one default.
  if (DefValue.IsArray()) {
    const std::span<const Value> items = DefValue.Elements();
    return Value::ArrayOf(ValueArray(items.begin(), items.end()));
  }
  return DefValue;
}

Value TDataField::InitValue() const {
  // The edit buffer has slots for columns only.
  if (dataSet_ == nullptr || kind_ != Kind::Column || nIndex < 1) return Value();
  return dataSet_->aRecord()[static_cast<std::size_t>(nIndex)];
}

std::string TDataField::BasicType() const {
  static constexpr std::string_view kNumeric[] = {
      "INTEGER", "SHORT", "CURDOUBLE", "SHORTINT", "DOUBLE", "AUTOINCREMENT", "AUTOINC"};
  for (std::string_view t : kNumeric) {
    if (cType == t) return "N";
  }
  if (cType == "TIME" || cType == "TIMESTAMP") return "C";
  if (cType == "BINARY" || cType == "IMAGE" || cType == "RAW" || cType.starts_with('B')) return "M";
  return cType;
}

Value TDataField::VarGet() {
  LOGDEBUG("TDatafield:Varget() deprecated, use Value", GetValue());
  return Value();
}

Value TDataField::VarPut(const Value& xValue) {
  const Value kept = SetValue(xValue);
  LOGDEBUG("TDatafield:Varput() deprecated, use Value := ?", kept);
  return Value();
}

void TDataField::Free() {
  dataSet_ = nullptr;
  OnGetValue = nullptr;
  OnSetValue = nullptr;
}

bool IsEmptyValue(const Value& xValue) {
  switch (xValue.Kind()) {
    case ValueKind::Nil:
      return true;
    case ValueKind::Logical:
      return !xValue.AsLogical();
    case ValueKind::Integer:
      return xValue.AsInteger() == 0;
    case ValueKind::Double:
      return xValue.AsDouble() == 0.0;
    case ValueKind::Text:
      return IsBlankText(xValue.AsText());
    case ValueKind::Date:
      return xValue.AsDate() == 0;
    case ValueKind::DateTime:
      return xValue.AsDateTime() == 0;
    case ValueKind::Array:
      return xValue.Len() == 0;
    case ValueKind::Callback:
    case ValueKind::Object:
      return false;
  }
  return false;
}

void TDataField::SetDescription(const FieldDescription& d) {
  std::string name = std::move(cName);
  static_cast<FieldDescription&>(*this) = d;
  cName = std::move(name);
}

}  // namespace velmor
