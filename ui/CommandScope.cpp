#include "ui/CommandScope.h"

#include "ui/FrmVelmor.h"

namespace velmor {

CommandScope::CommandScope(const frmVelmor& oWindow) : entered_(!oWindow.lBusy()) {
  if (entered_) running_ = true;
}

CommandScope::~CommandScope() {
  if (entered_) running_ = false;
}

}  // namespace velmor
