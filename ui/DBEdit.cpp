#include "ui/DBEdit.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>
#include <algorithm>

#include "core/Cp1252.h"
#include "core/Picture.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"

namespace velmor {

std::function<void()>& EditBoxBeep() {
  static std::function<void()> beep = [] { QApplication::beep(); };
  return beep;
}

namespace {

QString TrimLeft(const QString& text) {
  qsizetype n = 0;
  while (n < text.size() && text[n] == u' ')
    ++n;
  return text.mid(n);
}

QString TrimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text[n - 1] == u' ')
    --n;
  return text.left(n);
}

// A number typed into a box: its digits (and a leading minus), NIL for none.
Value ParseNumber(const QString& text) {
  std::string digits;
  bool negative = false;
  for (const QChar ch : text) {
    if (ch.isDigit()) {
      digits += static_cast<char>(ch.digitValue() + '0');
    } else if (ch == u'-' && digits.empty()) {
      negative = true;
    }
  }
  if (digits.empty()) return Value();
  // NOTE: more digits than 18 cannot be typed into any box of the program (the code box
  // holds six); cutting them keeps stoll from throwing on a pasted run of digits.
  if (digits.size() > 18) digits.resize(18);
  const long long n = std::stoll(digits);
  return Value(negative ? -n : n);
}

}  // namespace

// What a user edit may do to a box: the characters added must be printable, have a
// Windows-1252 byte and be allowed by the box, the text must not grow beyond the maximum length,
// and letters added change case as nCharCase says. The validator sees only the whole new text, so
// the part added is found by comparing it with the text accepted before.
class EditRules final : public QValidator {
 public:
  explicit EditRules(TEditBox* box) : QValidator(box), box_(box) {}

  State validate(QString& input, int& /*pos*/) const override {
    if (showing_) return Acceptable;
    const QString& before = box_->accepted_;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < input.size() && before[prefix] == input[prefix])
      ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < input.size() - prefix &&
           before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
      ++suffix;
    const QString added = input.mid(prefix, input.size() - prefix - suffix);

    QString changed;
    changed.reserve(added.size());
    for (const char32_t ch : added.toUcs4()) {
      // NOTE: control characters (a NUL, a tab, a line feed pasted with the text) are
      // refused like the characters Windows-1252 lacks: a name is one line of text, and
      // the server would cut it at a NUL or store what prints as boxes.
      if (ch < 0x20 || ch == 0x7F || !box_->AcceptsChar(ch)) return Invalid;
      if (box_->lAnyText ? !QChar::isPrint(ch) : ToCp1252(ch) < 0) return Invalid;
      char32_t out = ch;
      if (box_->nCharCase == 1) out = QChar::toUpper(ch);
      if (box_->nCharCase == 2) out = QChar::toLower(ch);
      // A letter whose other case Windows-1252 lacks (the micro sign) stays as typed.
      if (!box_->lAnyText && ToCp1252(out) < 0) out = ch;
      changed += QString::fromUcs4(&out, 1);
    }
    const int limit = box_->nMaxLength();
    // NOTE: only growth is refused: a text the program showed beyond the limit can still
    // be shortened.
    if (limit > 0 && input.size() > limit && input.size() > before.size()) return Invalid;
    if (changed != added) input.replace(prefix, added.size(), changed);
    return Acceptable;
  }

  // Set while the program itself shows a text.
  bool showing_{false};

 private:
  TEditBox* box_;
};

// --- TEditBox ------------------------------------------------------------------------------

TEditBox::TEditBox(QWidget* oParent) : QLineEdit(oParent) {
  // NOTE: the widget's own limit stays at its maximum: it would cut texts the program
  // shows (the code box shows nine characters but takes six); the rules enforce ours.
  setValidator(new EditRules(this));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
  connect(this, &QLineEdit::textEdited, this, [this] { UserEdited(); });
  connect(this, &QLineEdit::inputRejected, this, [] {
    if (EditBoxBeep()) EditBoxBeep()();
  });
}

std::string TEditBox::cText() const {
  return FromUnicode(text());
}

void TEditBox::SetText(std::string_view cText) {
  ShowText(ToUnicode(cText));
}

void TEditBox::ShowText(const QString& text) {
  auto* rules = static_cast<EditRules*>(const_cast<QValidator*>(validator()));
  rules->showing_ = true;
  setText(text);
  rules->showing_ = false;
}

bool TEditBox::AcceptsChar(char32_t /*ch*/) const {
  return true;
}

void TEditBox::keyPressEvent(QKeyEvent* event) {
  // A typed character without a Windows-1252 byte is refused here already: the widget
  // would drop some of them (an emoji) silently, and the user is to hear the refusal.
  if (!isReadOnly() && !lAnyText && !event->text().isEmpty() && !IsCp1252(event->text())) {
    if (EditBoxBeep()) EditBoxBeep()();
    event->accept();
    return;
  }
  if (OnChar) {
    int nKey = 0;
    switch (event->key()) {
      case Qt::Key_Escape:
        nKey = 27;
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        nKey = 13;
        break;
      case Qt::Key_Backspace:
        nKey = 8;
        break;
      default:
        if (!event->text().isEmpty() && event->text()[0].isPrint())
          nKey = static_cast<int>(event->text().toUcs4().value(0));
    }
    if (nKey != 0) {
      OnChar(this, nKey, static_cast<int>(event->modifiers()));
      // The handler closed the window: the key has done its work.
      if (!isVisible()) {
        event->accept();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TEditBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (lAutoSelect && event->reason() != Qt::MouseFocusReason &&
      event->reason() != Qt::PopupFocusReason)
    selectAll();
}

void TEditBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!OnExit || event->reason() == Qt::ActiveWindowFocusReason ||
      event->reason() == Qt::PopupFocusReason)
    return;
  // Only a move to another control of the same window is an exit; the focus going to
  // another window or the window closing is not.
  QWidget* next = QApplication::focusWidget();
  if (next == nullptr || next == this || next->window() != window()) return;
  OnExit(this, next);
}

// --- TEditBanner ---------------------------------------------------------------------------

void TEditBanner::SetBanner(std::string_view cBanner) {
  banner_ = std::string(cBanner);
  setPlaceholderText(ToUnicode(banner_));
}

// --- TDBEdit -------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* oParent) : TEditBox(oParent) {
  // A data-aware box edits only while its dataset does (AddNew and Edit unlock it).
  setReadOnly(true);
  window()->installEventFilter(this);
}

int TDBEdit::nMaxLength() const {
  const TDataField* field = oDataField();
  if (field != nullptr && field->nLen > 0) return field->nLen;
  return TEditBox::nMaxLength();
}

void TDBEdit::AssignDataSet(TDataSet* oDataSet) {
  SetDataSet(oDataSet);
  SetReadOnly(oDataSet == nullptr || !oDataSet->lOnEdit() || !lEditable);
}

void TDBEdit::SetDataField(std::string_view cName) {
  SetFieldObject(cName);
}

void TDBEdit::Create() {
  if (OnCreate) OnCreate(this);
}

WindowHandle TDBEdit::hWnd() const {
  return windowGone_ ? 0 : reinterpret_cast<WindowHandle>(this);
}

bool TDBEdit::eventFilter(QObject* oWatched, QEvent* oEvent) {
  if (oWatched == window()) {
    // NOTE: a spontaneous hide is the desktop minimising the window, which still exists.
    if (oEvent->type() == QEvent::Hide && !oEvent->spontaneous()) windowGone_ = true;
    if (oEvent->type() == QEvent::Show) windowGone_ = false;
  }
  return TEditBox::eventFilter(oWatched, oEvent);
}

bool TDBEdit::ShowValue(const Value& xValue) {
  QString text;
  if (!DisplayText(xValue, &text)) return false;
  value_ = xValue;
  ShowText(text);
  return true;
}

bool TDBEdit::DisplayText(const Value& xValue, QString* text) const {
  if (xValue.IsNil()) {
    text->clear();
  } else if (xValue.IsText()) {
    *text = ToUnicode(xValue.AsText());
  } else if (xValue.IsNumber()) {
    *text = TrimLeft(ToUnicode(TRANSFORM(xValue, "")));
  } else if (xValue.IsLogical() || xValue.IsDate() || xValue.IsDateTime()) {
    *text = ToUnicode(TRANSFORM(xValue, ""));
  } else {
    return false;
  }
  return true;
}

void TDBEdit::UserEdited() {
  const TDataField* field = oDataField();
  const bool numeric = field != nullptr ? field->BasicType() == "N" : value_.IsNumber();
  const QString typed = lTrimmed ? TrimRight(TrimLeft(text())) : text();
  if (numeric) {
    value_ = ParseNumber(typed);
  } else if (lAnyText && bStoredText && !IsCp1252(typed)) {
    value_ = Value(bStoredText(typed));
  } else {
    value_ = Value(FromUnicode(typed));
  }
  ValueChanged();
}

// --- TDBMaskEdit ---------------------------------------------------------------------------

void TDBMaskEdit::SetText(std::string_view cText) {
  ShowText(TrimRight(ToUnicode(cText)));
}

bool TDBMaskEdit::AcceptsChar(char32_t ch) const {
  const bool digitsOnly = !cPicture.empty() && std::all_of(cPicture.begin(), cPicture.end(),
                                                           [](char c) { return c == '9'; });
  return !digitsOnly || (ch >= U'0' && ch <= U'9');
}

bool TDBMaskEdit::DisplayText(const Value& xValue, QString* text) const {
  if (xValue.IsNumber() && !cPicture.empty()) {
    // The picture's places come right-aligned; the box shows the number without them.
    *text = TrimLeft(ToUnicode(TRANSFORM(xValue, cPicture)));
    return true;
  }
  return TDBEdit::DisplayText(xValue, text);
}

// --- TDBEditBtn ----------------------------------------------------------------------------

void TDBEditBtn::SetButtonIcon(const QIcon& oIcon) {
  if (button_ == nullptr) {
    button_ = addAction(oIcon, QLineEdit::TrailingPosition);
    connect(button_, &QAction::triggered, this, [this] {
      if (OnBtnClick) OnBtnClick(this);
    });
  } else {
    button_->setIcon(oIcon);
  }
}

}  // namespace velmor
