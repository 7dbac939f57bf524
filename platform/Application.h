#pragma once
// The one application object: title, program file and directory, the top-level windows,
// the event loop. It lives below the windows (they register themselves with it) and is
// made before the program's entry runs.

#include <string>
#include <vector>

#include "core/Value.h"

class QWidget;

namespace velmor {

class TApplication : public TObject {
 public:
  std::string ClassName() const override { return "TAPPLICATION"; }

  // Fills cFileName and cDirectory from the running executable and registers the exit
  // step (releasing the windows). Called once, after the toolkit has started.
  void Init();
  // The same for a given executable path (tests run the start-up for a program placed
  // in a directory of their own).
  void Init(const std::string& cExecutable);

  // The program's title: base name of the configuration file and default caption of
  // every message box. "" until the entry sets it.
  const std::string& cTitle() const;
  void SetTitle(std::string cTitle);

  // Full path of the executable; read-only.
  const std::string& cFileName() const { return fileName_; }
  // cFileName up to and including its last "/"; read-only.
  const std::string& cDirectory() const { return directory_; }

  // Enter in a window without a default button moves to the next control, as Tab does.
  bool lUseReturn{false};
  // Every top-level window that exists, in creation order.
  const std::vector<QWidget*>& aForms() const { return forms_; }
  // The first window created; nullptr while there is none.
  QWidget* oMainForm() const { return mainForm_; }
  // Set when no visible window is left; ends the event loop.
  bool lTerminate{false};
  // Busy: the wait cursor shows while true.
  bool lBusy() const { return busy_; }
  void SetBusy(bool lBusy);

  // Windows call these when they are made and destroyed. The first one becomes the
  // main window.
  void AddForm(QWidget* oForm);
  void DelForm(QWidget* oForm);

  // The event loop; see the implementation for when it ends.
  void Run();

  // MESSAGEBOX owned by the main window (none while there is no main window).
  int MessageBox(const Value& cText = Value(""), const Value& cCaption = Value(),
                 const Value& nFlags = Value(64));

 private:
  std::string fileName_;
  std::string directory_;
  std::vector<QWidget*> forms_;
  QWidget* mainForm_{nullptr};
  bool busy_{false};
};

// The process-wide application object.
TApplication& Application();

}  // namespace velmor
