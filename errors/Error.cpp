#include "errors/Error.h"

#include "core/Messages.h"
#include "core/ToString.h"

namespace velmor {

bool HasCargoTrace(const TError& oError) {
  const Value& cargo = oError.Cargo;
  return cargo.IsArray() && cargo.Len() >= 1 && cargo[1].IsText() &&
         cargo[1].AsText() == kTraceMarker;
}

CallTrace CargoTrace(const TError& oError) {
  CallTrace trace;
  if (!HasCargoTrace(oError)) return trace;
  for (std::size_t i = 2; i <= oError.Cargo.Len(); ++i) {
    const Value& pair = oError.Cargo[i];
    trace.push_back({pair[1].IsText() ? pair[1].Text() : AllTrim(TOSTRING(pair[1])),
                     static_cast<int>(pair[2].AsInteger())});
  }
  return trace;
}

std::string ErrorMessage(const TError& oError) {
  std::string text = MsgText(oError.Severity > severity::kWarning ? 32804 : 32805);
  text += ' ';
  text += oError.SubSystem.IsText() ? oError.SubSystem.Text() : std::string("???");
  text += '/';
  text += oError.SubCode.IsNumber() ? std::to_string(oError.SubCode.AsInteger()) : "???";
  if (oError.Description.IsText()) text += "  " + oError.Description.Text();
  if (!oError.FileName.empty()) {
    text += ": " + oError.FileName;
  } else if (!oError.Operation.empty()) {
    text += ": " + oError.Operation;
  }
  return text;
}

std::string Arguments(const TError& oError) {
  std::string text;
  if (!oError.Args.IsArray()) return text;
  for (std::size_t i = 1; i <= oError.Args.Len(); ++i) {
    const Value& arg = oError.Args[i];
    std::string position = std::to_string(i);
    if (position.size() < 2) position.insert(0, 2 - position.size(), ' ');
    // NOTE: numbers without their display width's leading blanks, as everywhere else in
    // the log; "Val:          5" would hide the value.
    const std::string value = arg.IsNumber() ? AllTrim(TOSTRING(arg)) : TOSTRING(arg);
    text += ' ';
    text += MsgText(32806, {position, std::string(1, arg.TypeLetter()), value});
  }
  return text;
}

}  // namespace velmor
