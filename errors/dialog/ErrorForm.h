#pragma once
// The error dialog: the short description, one button per option, and a details pane
// with the error log.

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace velmor {

class TErrorForm : public QDialog {
  Q_OBJECT

 public:
  // cMessage, aOptions and cLog are Windows-1252; CR LF breaks lines. Button i (from 1)
  // closes the dialog with result i.
  TErrorForm(std::string cMessage, std::vector<std::string> aOptions, std::string cLog,
             QWidget* oParent = nullptr);

  const std::string cMessage;
  const std::vector<std::string> aOptions;

  QPlainTextEdit* oMemo1{nullptr};  // the message
  QPlainTextEdit* oMemo2{nullptr};  // the log, hidden until the details are shown
  QPushButton* oDetails{nullptr};
  const std::vector<QPushButton*>& aButtons() const { return buttons_; }

  // Percentage the client heights are scaled by. NOTE: stays 100: Qt already scales
  // its layout units to the screen.
  int nScale{100};

  // Shows the dialog modally; answers the number of the button pressed, 1 when it was
  // closed otherwise.
  int Run();

 public slots:
  // Shows or hides the details; showing them puts the whole log on the clipboard.
  void Details();
  // What a double click on the caption bar does: maximise with the details shown, or
  // restore.
  void WMNCLButtonDblClk();

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FitMemo2();

  std::string log_;
  std::vector<QPushButton*> buttons_;
  // Set by the first maximise or restore: from then on the log pane fills the window.
  bool memo2Fills_{false};
};

// Builds a TErrorForm over the application's main window with the content of Error.log
// in the current working directory (nothing when it cannot be read), shows it modally and
// centred, and answers the number of the button pressed (1 when closed otherwise).
int ShowError(const std::string& cMessage, const std::vector<std::string>& aOptions);

// Makes ShowError the standard handler's dialog (TGuiApplication does it on creation).
void InstallErrorDialog();

}  // namespace velmor
