#pragma once
// A data-aware control: a widget that shows and edits one field of a dataset (the edit
// boxes of the contact editor). The widget implements the few functions that touch its
// window; linking, binding by name and the refresh and write-back rules live here, so every
// data-aware widget behaves alike and the data layer includes no widget header.
//
// Life of a link: setting oDataSet links the control (the dataset's AddLinkedControl) until
// it is set to nullptr, the dataset's DelTempControls finds the window gone, or either
// object is destroyed (each destructor unbinds the other).
//
// A field given by name before the dataset has it (the dataset is not open yet) stays a
// name and is bound when the dataset opens.

#include <string>
#include <string_view>

#include "core/Platform.h"
#include "core/Value.h"
#include "data/dataset/Notify.h"

namespace velmor {

class TDataField;
class TDataSet;

class TDataControl {
 public:
  TDataControl() = default;
  // Leaves the dataset's linked controls.
  virtual ~TDataControl();
  TDataControl(const TDataControl&) = delete;
  TDataControl& operator=(const TDataControl&) = delete;

  // --- What the widget supplies -------------------------------------------------------------
  virtual std::string ClassName() const = 0;
  // 0 once the window no longer exists.
  virtual WindowHandle hWnd() const = 0;
  // Shows xValue; false when it does not fit the control.
  [[nodiscard]] virtual bool ShowValue(const Value& xValue) = 0;
  // What the control holds now, as a value of its field's kind.
  virtual Value ControlValue() const = 0;
  virtual void SetReadOnly(bool lReadOnly) = 0;

  // --- Dataset and field --------------------------------------------------------------------
  // Unlinks from the current dataset (unless lKeepWhileEditing and that dataset edits:
  // then nothing changes), turning a bound field back into its name; then links to oNew
  // and binds the field again.
  void SetDataSet(TDataSet* oNew, bool lKeepWhileEditing = false);
  TDataSet* oDataSet() const { return dataSet_; }
  // Binds by name through the dataset's oFieldByName. A name the dataset does not know
  // yet is kept, to be bound when it opens.
  void SetFieldObject(std::string_view cName);
  // Binds oField (a control without a dataset links to the field's) and shows its value;
  // a value the control cannot show refuses the binding with a debug-log line.
  void SetFieldObject(TDataField* oField);
  // Binds again by the stored name.
  void SetFieldObject();
  // The bound field, nullptr while only a name is known.
  TDataField* oDataField() const { return field_; }
  // The field's name (bound or not); "" for none.
  const std::string& cDataField() const { return fieldName_; }
  // A bound field becomes its name again.
  void ResetDataField();

  // --- What the dataset calls -----------------------------------------------------------------
  // Shows the field's value (its DefValue when it has none) and answers it.
  Value GetData();
  // With lAutoSave, writes the control's value to the field (not echoed to controls).
  void SetData();
  void Lock() { SetReadOnly(true); }
  void UnLock() { SetReadOnly(!lEditable); }
  // Shows the field's current value unless the dataset edits or appends (then the control
  // keeps what it shows). oNotice is the announcement that caused it, nullptr for none.
  virtual void Refresh(const Notification* oNotice = nullptr);
  // "Value := x": shows xValue without writing it back.
  void SetValue(const Value& xValue);
  Value GetValue() const { return ControlValue(); }

  // --- What the widget calls --------------------------------------------------------------------
  // The user changed the control: while the dataset edits or appends the field follows at
  // once (not echoed to the other controls).
  void ValueChanged();

  // Update writes the control's value to the field.
  bool lAutoSave{true};
  // UnLock leaves the control read-only when false.
  bool lEditable{true};

 private:
  // Shows the field's value unless the dataset edits; false when the control refused it.
  bool ShowFieldValue();

  TDataSet* dataSet_{nullptr};
  TDataField* field_{nullptr};
  std::string fieldName_;
  // A value from the dataset is being shown: the widget's change signal is not a user edit.
  bool showing_{false};
};

}  // namespace velmor
