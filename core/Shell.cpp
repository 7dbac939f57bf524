#include "core/Shell.h"

#include "core/Platform.h"

namespace velmor {

namespace {
WindowHandle Owner(const Value& hOwner) {
  return hOwner.IsNumber() ? static_cast<WindowHandle>(hOwner.AsInteger()) : WindowHandle{0};
}

std::intptr_t Launch(ShellRequest req) {
  return Platform().shellExecute ? Platform().shellExecute(req) : 0;
}
}  // namespace

std::intptr_t SHELLEXECUTE(const Value& hOwner, const Value& cVerb, const Value& cFile,
                           const Value& cParameters, const Value& cDirectory,
                           const Value& nShowMode) {
  ShellRequest req;
  req.hOwner = Owner(hOwner);
  req.cVerb = cVerb.Text();
  req.cFile = cFile.Text();
  req.cParameters = cParameters.Text();
  req.cDirectory = cDirectory.Text();
  req.nShowMode = static_cast<int>(nShowMode.AsInteger());
  return Launch(std::move(req));
}

int SHELLEXECUTEEX(const Value& hOwner, const Value& cFile, const Value& cVerb,
                   const Value& cParameters, const Value& cDirectory, const Value& nShowMode,
                   const Value& /*nMask*/) {
  // The record's size (60), mask and instance have no meaning for the desktop launcher;
  // the texts that are not texts go as none, which the launcher reads as empty.
  ShellRequest req;
  req.hOwner = Owner(hOwner);
  req.cFile = cFile.Text();
  req.cVerb = cVerb.Text();
  req.cParameters = cParameters.Text();
  req.cDirectory = cDirectory.Text();
  req.nShowMode = static_cast<int>(nShowMode.AsInteger());
  return Launch(std::move(req)) > 32 ? 1 : 0;
}

bool SHELLABOUT(const Value& hOwner, const Value& cApplication, const Value& cOtherText,
                const Value& hIcon) {
  AboutRequest req;
  req.hOwner = Owner(hOwner);
  req.cApplication = cApplication.Text();
  req.cOtherText = cOtherText.Text();
  req.hIcon = static_cast<std::uintptr_t>(hIcon.AsInteger());
  return Platform().shellAbout ? Platform().shellAbout(req) : false;
}

void RUNAPPLET(const Value& cApplet) {
  SHELLEXECUTE(Value(), "open", "rundll32.exe", "shell32.dll, Control_RunDLL " + cApplet.Text(), "",
               1);
}

}  // namespace velmor
