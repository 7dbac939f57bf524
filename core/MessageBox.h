#pragma once
// Modal message boxes with a fixed icon and set of buttons per function. Texts are
// Windows-1252. A box that cannot be shown answers 0 (false for the logical ones).

#include "core/Platform.h"
#include "core/Value.h"

namespace velmor {

// The text a box shows for a value: a text unchanged, an object "{ ClassName }", another
// array "{ ... }", anything else as TOSTRING gives it.
std::string MessageText(const Value& xText);
// The caption for a value: the text, or the program's title when it is missing, not a
// text, or empty.
std::string MessageCaption(const Value& cCaption);

// Information icon, OK. Answers the button number.
int MSGINFO(const Value& xText = Value(""), const Value& cCaption = Value());
// Warning icon, OK.
int MSGALERT(const Value& xText = Value(""), const Value& cCaption = Value());
// Error icon, OK.
int MSGSTOP(const Value& xText = Value(""), const Value& cCaption = Value());
// Question icon, Yes and No with No the default; true when Yes was pressed.
bool MSGNOYES(const Value& xText = Value(""), const Value& cCaption = Value());
// Question icon, Retry and Cancel with Retry the default; true when Retry was pressed.
bool MSGRETRYCANCEL(const Value& xText = Value(""), const Value& cCaption = Value());
// The box the style word nFlags describes; hOwner 0 (or not a number) is no owner.
// nFlags 0 is the information icon with OK.
int MESSAGEBOX(const Value& hOwner, const Value& xText = Value(""), const Value& cCaption = Value(),
               const Value& nFlags = Value());

}  // namespace velmor
