#include "core/Log.h"

#include "core/Platform.h"
#include "core/ToString.h"

namespace velmor {

namespace {
int& Indent() {
  static int indent = 0;
  return indent;
}

std::string Piece(const Value& v) {
  if (!v.IsArray()) return TOSTRING(v);
  std::string out;
  for (const Value& item : v.Items()) {
    out += ' ';
    out += Piece(item);
  }
  return out;
}
}  // namespace

std::string LogLine(std::initializer_list<Value> args) {
  std::string line;
  bool first = true;
  for (const Value& v : args) {
    if (!first) line += ' ';
    first = false;
    line += Piece(v);
  }
  return line;
}

void LogDebugLine(std::initializer_list<Value> args) {
  const int indent = Indent() > 0 ? Indent() : 0;
  const std::string line = std::string(static_cast<std::size_t>(indent), ' ') + LogLine(args);
  if (Platform().debugOutput) Platform().debugOutput(line);
}

void LOGINCINDENT() {
  Indent() += 2;
}
void LOGDECINDENT() {
  Indent() -= 2;
}
int LogIndent() {
  return Indent();
}

}  // namespace velmor
