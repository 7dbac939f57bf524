#include "data/dataset/DataErrors.h"

#include <string>

namespace velmor {

TError DataError(std::string_view cSubSystem, long long nSubCode, std::string_view cDescription,
                 std::string_view cOperation) {
  TError e;
  e.SubSystem = Value(cSubSystem);
  if (nSubCode != 0) e.SubCode = Value(static_cast<long long>(nSubCode));
  e.Severity = severity::kError;
  e.Description = Value(cDescription);
  e.Operation = std::string(cOperation);
  return e;
}

ErrorAnswer RaiseDataError(TError& oError) {
  // nLevel 1: the handler names the data class's caller, not this helper.
  return RaiseError(oError, 1);
}

}  // namespace velmor
