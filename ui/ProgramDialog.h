#pragma once
// The keys the program's modal dialogs share. Neither has a default button or a cancel
// button: Enter clicks the button that has the focus, or moves on to the next control when
// the application lets Enter work as Tab (lUseReturn). Esc is left to the dialog's own
// controls here and never closes the window; a dialog that has a cancel answer gives Esc to
// it itself.

#include <QDialog>

class QKeyEvent;

namespace velmor {

class TProgramDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velmor
