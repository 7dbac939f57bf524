#include "core/MessageBox.h"

#include "core/AppTitle.h"
#include "core/ToString.h"

namespace velmor {

std::string MessageText(const Value& xText) {
  if (xText.IsText()) return xText.Text();
  if (xText.IsObject()) return "{ " + xText.AsObject()->ClassName() + " }";
  if (xText.IsArray()) return "{ ... }";
  return TOSTRING(xText);
}

std::string MessageCaption(const Value& cCaption) {
  if (cCaption.IsText() && cCaption.Len() > 0) return cCaption.Text();
  return AppTitle();
}

namespace {
int Show(WindowHandle hOwner, const Value& xText, const Value& cCaption, unsigned nFlags) {
  MessageBoxRequest req;
  req.hOwner = hOwner;
  req.cText = MessageText(xText);
  req.cCaption = MessageCaption(cCaption);
  req.nFlags = nFlags;
  return Platform().messageBox ? Platform().messageBox(req) : 0;
}
}  // namespace

int MSGINFO(const Value& xText, const Value& cCaption) {
  return Show(0, xText, cCaption, mb::kOk | mb::kIconInformation);
}

int MSGALERT(const Value& xText, const Value& cCaption) {
  return Show(0, xText, cCaption, mb::kOk | mb::kIconWarning);
}

int MSGSTOP(const Value& xText, const Value& cCaption) {
  return Show(0, xText, cCaption, mb::kOk | mb::kIconStop);
}

bool MSGNOYES(const Value& xText, const Value& cCaption) {
  return Show(0, xText, cCaption, mb::kYesNo | mb::kIconQuestion | mb::kDefButton2) ==
         idbutton::kYes;
}

bool MSGRETRYCANCEL(const Value& xText, const Value& cCaption) {
  return Show(0, xText, cCaption, mb::kRetryCancel | mb::kIconQuestion) == idbutton::kRetry;
}

int MESSAGEBOX(const Value& hOwner, const Value& xText, const Value& cCaption,
               const Value& nFlags) {
  const WindowHandle owner =
      hOwner.IsNumber() ? static_cast<WindowHandle>(hOwner.AsInteger()) : WindowHandle{0};
  unsigned flags = nFlags.IsNumber() ? static_cast<unsigned>(nFlags.AsInteger()) : 0u;
  if (flags == 0) flags = mb::kOk | mb::kIconInformation;
  return Show(owner, xText, cCaption, flags);
}

}  // namespace velmor
