#include "data/dataset/ContactSave.h"

#include <string>

#include "data/dataset/ContactDetails.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"

namespace velmor {

namespace {

// NOTE: after a lost connection the data source would connect again for the ROLLBACK, and
// run it outside the transaction, which the server ends on its own with the connection.
void RollBack(TDataSource& oDS) {
  if (oDS.lConnected()) static_cast<void>(oDS.Execute("ROLLBACK"));
}

// A statement before the COMMIT whose answer was lost cannot have been kept: the
// transaction it belonged to ends, undone, with the connection.
CommandOutcome BeforeCommit(CommandOutcome oOutcome) {
  if (oOutcome.eKind == Outcome::kAnswerLost) oOutcome.eKind = Outcome::kFailed;
  return oOutcome;
}

long long CodeOf(TDataSet& oDT) {
  TDataField* code = oDT.oFieldByName(contact::kCode.cField);
  return code != nullptr ? code->GetValue().AsInteger() : 0;
}

}  // namespace

ContactSaveResult SaveContactWithDetails(TDataSet& oDT, TDataSource& oDS,
                                         const std::vector<contact::Detail>& aRead,
                                         const std::vector<contact::Detail>& aWritten) {
  ContactSaveResult result;
  const bool appending = oDT.lOnAppend();
  if (aRead == aWritten) {
    // The details stay as they are, whoever changed them meanwhile: the name is one
    // statement, as it always was.
    static_cast<void>(oDT.Update());
    result.oOutcome = oDT.LastOutcome();
    return result;
  }
  const auto fail = [&](CommandOutcome oOutcome) {
    if (oDT.lOnEdit()) static_cast<void>(oDT.Cancel());
    result.oOutcome = std::move(oOutcome);
    return result;
  };
  if (!oDS.Execute("START TRANSACTION")) return fail(BeforeCommit(oDS.LastOutcome()));
  bool alreadyThere = false;

  if (!appending) {
    const long long code = CodeOf(oDT);
    Value locked;
    // The contact's row is locked first: a second desktop saving it waits here until the
    // first has committed, and then compares with what the first wrote.
    if (!oDS.Execute(std::string("SELECT ") + contact::kCode.cName + " FROM " + contact::kTable +
                         " WHERE " + contact::kCode.cName + " = " + std::to_string(code) +
                         " FOR UPDATE",
                     {}, &locked)) {
      const CommandOutcome why = BeforeCommit(oDS.LastOutcome());
      RollBack(oDS);
      return fail(why);
    }
    if (locked.Len() == 0) {
      RollBack(oDS);
      result.lReadAgain = true;
      return fail(CommandOutcome{Outcome::kGone, {}, 0});
    }
    DetailsByCode now;
    const long long codes[] = {code};
    if (!ReadDetails(oDS, codes, &now, /*lForUpdate=*/true)) {
      const CommandOutcome why = BeforeCommit(oDS.LastOutcome());
      RollBack(oDS);
      return fail(why);
    }
    // Details that already are what this save writes were not overwritten: the other
    // desktop made the same change.
    alreadyThere = now[code] == aWritten;
    if (now[code] != aRead && !alreadyThere) {
      RollBack(oDS);
      result.aDetailsNow = now[code];
      return fail(CommandOutcome{Outcome::kChanged, {}, 0});
    }
  }

  if (!oDT.Update()) {
    const CommandOutcome why = BeforeCommit(oDT.LastOutcome());
    RollBack(oDS);
    // An append the server refused is gone from the rows; a change another desktop made
    // is in them now. Neither holds anything the server undid.
    result.oOutcome = why;
    return result;
  }
  // From here the dataset holds the row as written: if the server does not keep it, the
  // rows held are no longer the server's.
  if (!alreadyThere && !WriteDetails(oDS, CodeOf(oDT), aWritten)) {
    result.oOutcome = BeforeCommit(oDS.LastOutcome());
    RollBack(oDS);
    result.lReadAgain = true;
    return result;
  }
  if (!oDS.Execute("COMMIT")) {
    result.oOutcome = oDS.LastOutcome();
    if (result.oOutcome.eKind != Outcome::kAnswerLost) RollBack(oDS);
    result.lReadAgain = true;
    return result;
  }
  result.oOutcome = CommandOutcome{};
  return result;
}

}  // namespace velmor
