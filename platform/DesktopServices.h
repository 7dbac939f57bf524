#pragma once
// The desktop behind the platform hooks: message box, launcher, about box, debugger output,
// pending-message dispatch, tick count, clipboard and active window.

#include <QPointer>

#include "core/Platform.h"

class QWidget;

namespace velmor {

// Fills every hook of Platform() except mainWindow, which the application sets. Call it
// once a QApplication exists. It also makes Qt's own texts follow the message table
// (FollowMessageLanguage), and keeps every window within the screen as it is shown
// (platform/ScreenFit.h).
void InstallDesktopServices();

// Loads Qt's own translations (its dialogs, the edit boxes' context menus) for the
// language the message table's texts come in, replacing the ones loaded before; for
// English, or when no translation is installed, Qt keeps its own English texts. So a
// desktop in a language the table lacks gets English throughout, as the table does,
// instead of Qt's texts in one language beside the table's in another.
void FollowMessageLanguage();

// The handle the program passes around for a window, and back. WindowOfHandle answers
// nullptr for 0 and for any number that is not a live widget of this program, so a stale
// or made-up handle is never dereferenced.
WindowHandle HandleOfWindow(const QWidget* window);
QWidget* WindowOfHandle(WindowHandle handle);

// The window a dialog opened for a request belongs to: the top-level window of hOwner, or
// the active window when hOwner is 0 or unknown; nullptr when there is neither.
QWidget* DialogOwner(WindowHandle hOwner);

// Holds a dialog created with a parent: the parent may delete it while it runs (its window
// was closed meanwhile), so it is deleted here only when it still exists.
template <class Dialog>
class OwnedDialog {
 public:
  explicit OwnedDialog(Dialog* dialog) : dialog_(dialog) {}
  ~OwnedDialog() { delete dialog_.data(); }
  OwnedDialog(const OwnedDialog&) = delete;
  OwnedDialog& operator=(const OwnedDialog&) = delete;

  Dialog* get() const { return dialog_.data(); }
  Dialog* operator->() const { return dialog_.data(); }
  explicit operator bool() const { return !dialog_.isNull(); }
  // Gives the dialog up to Qt: a modeless window that deletes itself when it closes.
  Dialog* release() {
    Dialog* dialog = dialog_.data();
    dialog_.clear();
    return dialog;
  }

 private:
  QPointer<Dialog> dialog_;
};

}  // namespace velmor
