#pragma once
// How the program ends when its desktop session ends under it: the X server goes away (a
// logout, a closed remote display), or the session manager sends SIGTERM or SIGHUP. The
// process then ends at once with exit code 1 (it did not end by the user's choice), without
// running the program's exit step: its windows can no longer be released through a
// display that is gone, and the release of windows under a modal dialog's loop is not
// safe from outside it. Nothing is lost by that: every change the program acknowledged is
// already on the server and every file it writes is replaced whole.

namespace velmor {

// Installs the handlers of SIGTERM and SIGHUP (the process ends from the event loop, the
// first time control gets there) and arms the end below. Call it once a QApplication
// exists.
void InstallSessionEnd();

// Makes an end of the process that did not come through quit (the toolkit ends the
// process when its display connection breaks) end it with exit code 1 at once, before
// anything else is torn down. Call it again last before the event loop runs, so that it
// comes before the exit handlers of everything made during start-up.
void ArmSessionEnd();

}  // namespace velmor
