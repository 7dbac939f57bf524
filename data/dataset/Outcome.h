#pragma once
// What a command's statement did on the server, as the server's answer tells it. A save, a
// delete and a search each end in one of these; a caller shows the user this value and
// never guesses it from anything else (such as the length of the error list).

#include <string>

namespace velmor {

enum class Outcome {
  kDone,        // the server confirmed the statement (for a write: the row is stored)
  kChanged,     // not written: another desktop changed the row since it was read
  kGone,        // the row no longer exists on the server
  kAnswerLost,  // sent, but the answer never came back: the server may have run it
  kRefused,     // the server answered with an error: nothing was written
  kFailed,      // never reached the server (no connection, or the connection was busy)
};

struct CommandOutcome {
  Outcome eKind{Outcome::kDone};
  // The server's or the client library's text, and its number (0 when none).
  std::string cMessage;
  long long nCode{0};
  // A command over several rows: the row (from 1, in the order they were given) that the
  // outcome is about, such as the one another desktop changed; 0 when none.
  long long nRow{0};

  bool lDone() const { return eKind == Outcome::kDone; }
  // "text [number]", or "" without a text.
  std::string Text() const {
    if (cMessage.empty()) return {};
    return cMessage + " [" + std::to_string(nCode) + "]";
  }
};

}  // namespace velmor
