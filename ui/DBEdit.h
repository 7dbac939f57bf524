#pragma once
// The program's edit boxes. TEditBox is the plain one-line edit (the search dialog's box
// is one); TDBEdit adds the data-aware side: it shows one field of a dataset and, while
// the dataset edits or appends, writes every change of its text into that field at once.
// TDBMaskEdit shows its value through a picture; TDBEditBtn is the edit that may carry a
// side button.
//
// Every box holds printable Windows-1252 text only: a character typed, pasted or dropped
// that Windows-1252 has no byte for, or a control character (below 0x20, and 0x7F), is
// refused with a beep and the text stays as it was, so such a character never reaches a
// field (and is never stored as "?"). The same goes for input beyond the maximum length.
// A box told to (lAnyText) takes any printable character, and says what its field gets.

#include <QLineEdit>
#include <functional>
#include <string>
#include <string_view>

#include "core/Value.h"
#include "data/dataset/DataControl.h"

class QFocusEvent;
class QKeyEvent;

namespace velmor {

// The sound a box makes when it refuses input (QApplication::beep). Tests replace it
// through HookOverride to count the beeps.
std::function<void()>& EditBoxBeep();

class TEditBox : public QLineEdit {
  Q_OBJECT

 public:
  // Before a character is processed; nKey is its code (27 for Esc, 13 for Enter, the
  // Unicode code of a typed character), nFlags the keyboard modifiers.
  using CharEvent = std::function<void(TEditBox* oSender, int nKey, int nFlags)>;
  // The focus moved from the box to oNextCtl, another control of the same window.
  using ExitEvent = std::function<void(TEditBox* oSender, QWidget* oNextCtl)>;

  explicit TEditBox(QWidget* oParent = nullptr);

  // 0 as typed, 1 typed letters become capitals, 2 small letters. Only what is typed or
  // pasted is changed; a text shown by the program keeps its case.
  int nCharCase{0};
  // The whole text is selected when the box takes the focus by keyboard or by the program
  // (a mouse click places the cursor as usual).
  bool lAutoSelect{false};
  // The box also takes printable characters that Windows-1252 has no byte for (control
  // characters are still refused); what a field then gets is TDBEdit::bStoredText's.
  bool lAnyText{false};

  // The most characters the user may enter; 0 for no limit of its own.
  virtual int nMaxLength() const { return maxLength_; }
  void SetMaxLength(int nMaxLength) { maxLength_ = nMaxLength; }

  // The text shown (Windows-1252).
  std::string cText() const;
  // Shows cText as it comes, also beyond the maximum length, without treating it as input.
  virtual void SetText(std::string_view cText);
  // The same for a text of any characters (a box with lAnyText shows what Windows-1252
  // cannot hold).
  void ShowText(const QString& text);

  CharEvent OnChar;
  ExitEvent OnExit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // Characters the box accepts at all besides Windows-1252 ("9" pictures take digits).
  virtual bool AcceptsChar(char32_t ch) const;
  // The box's text changed by a user edit (typing, paste, cut, undo, drop).
  virtual void UserEdited() {}

 private:
  friend class EditRules;

  int maxLength_{0};
  // The text as last accepted: input is judged against it, so only what the user adds is
  // changed in case or refused.
  QString accepted_;
};

// The cue-text edit: while empty and unfocused it may show cBanner in grey.
class TEditBanner : public TEditBox {
  Q_OBJECT

 public:
  explicit TEditBanner(QWidget* oParent = nullptr) : TEditBox(oParent) {}

  const std::string& cBanner() const { return banner_; }
  void SetBanner(std::string_view cBanner);

 private:
  std::string banner_;
};

class TDBEdit : public TEditBox, public TDataControl {
  Q_OBJECT

 public:
  using CreateEvent = std::function<void(TDBEdit* oSender)>;

  explicit TDBEdit(QWidget* oParent = nullptr);

  std::string ClassName() const override { return "TDBEDIT"; }

  // The field's display width once a field is bound, else the limit set.
  int nMaxLength() const override;

  // Links the box to oDataSet (none unlinks) and binds its field again by name; the box is
  // editable only while the dataset edits or appends.
  void AssignDataSet(TDataSet* oDataSet);
  // The field to show, by name (found without regard to case) or, once linked, bound now.
  void SetDataField(std::string_view cName);

  // Fires OnCreate: the owner calls it once the box exists, before making the next control.
  void Create();
  CreateEvent OnCreate;

  // What the dataset sees: ShowValue keeps the value, ControlValue gives it back, changed
  // only by what the user types. A text given with SetText is shown and never written.
  WindowHandle hWnd() const override;
  [[nodiscard]] bool ShowValue(const Value& xValue) override;
  Value ControlValue() const override { return value_; }
  void SetReadOnly(bool lReadOnly) override { setReadOnly(lReadOnly); }
  // The dataset sees the typed text without blanks at either end (the box still shows what
  // was typed), so a name is stored as a search for it finds it.
  bool lTrimmed{false};
  // With lAnyText: the Windows-1252 text the field gets for a typed text that Windows-1252
  // cannot hold (without one, such a text reaches the field with "?" for what it lacks).
  std::function<std::string(const QString& cTyped)> bStoredText;

 protected:
  bool eventFilter(QObject* oWatched, QEvent* oEvent) override;
  void UserEdited() override;
  // The text a value is shown as; false for a value the box cannot show.
  virtual bool DisplayText(const Value& xValue, QString* text) const;

 private:
  Value value_;
  // The window the box lives in was closed: as far as the dataset is concerned the box's
  // window is gone.
  bool windowGone_{false};
};

// A data-aware edit that shows numbers through cPicture ("999999": six digit places, the
// blanks in front dropped) and takes only the characters the picture allows. Its own
// nMaxLength stays in force after a field is bound.
class TDBMaskEdit : public TDBEdit {
  Q_OBJECT

 public:
  explicit TDBMaskEdit(QWidget* oParent = nullptr) : TDBEdit(oParent) {}

  std::string ClassName() const override { return "TDBMASKEDIT"; }
  int nMaxLength() const override { return TEditBox::nMaxLength(); }
  // Trailing blanks are dropped; leading ones stay.
  void SetText(std::string_view cText) override;

  std::string cPicture;

 protected:
  bool AcceptsChar(char32_t ch) const override;
  bool DisplayText(const Value& xValue, QString* text) const override;
};

// A data-aware edit with an optional side button: the button shows only when a picture
// is given for it (SetButtonIcon) and fires OnBtnClick.
class TDBEditBtn : public TDBEdit {
  Q_OBJECT

 public:
  explicit TDBEditBtn(QWidget* oParent = nullptr) : TDBEdit(oParent) {}

  std::string ClassName() const override { return "TDBEDITBTN"; }

  void SetButtonIcon(const QIcon& oIcon);
  bool lButtonShown() const { return button_ != nullptr; }
  std::function<void(TDBEditBtn* oSender)> OnBtnClick;

 private:
  QAction* button_{nullptr};
};

}  // namespace velmor
