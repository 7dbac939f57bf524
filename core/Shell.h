#pragma once
// Launching programs and Control Panel applets through the desktop, and the about box.

#include <cstdint>

#include "core/Value.h"

namespace velmor {

// Starts cFile (a program, or a file opened with its program). Answers greater than 32 on
// success, as the shell does. An owner that is not a number counts as none.
std::intptr_t SHELLEXECUTE(const Value& hOwner, const Value& cVerb, const Value& cFile,
                           const Value& cParameters, const Value& cDirectory,
                           const Value& nShowMode);
// The same through an execute-information record; answers 1 on success, 0 on failure.
// Verb, parameters and directory that are not texts are passed as none.
int SHELLEXECUTEEX(const Value& hOwner, const Value& cFile, const Value& cVerb = Value(),
                   const Value& cParameters = Value(), const Value& cDirectory = Value(),
                   const Value& nShowMode = Value(1), const Value& nMask = Value());
// Shows the about box; true when it was shown.
bool SHELLABOUT(const Value& hOwner, const Value& cApplication, const Value& cOtherText,
                const Value& hIcon = Value());
// Opens the Control Panel file cApplet ("timedate.cpl"); the result is not examined.
void RUNAPPLET(const Value& cApplet);

}  // namespace velmor
