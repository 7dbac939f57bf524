#pragma once
// Saving a contact together with its details: the row a dataset edits or appends and the
// contact's rows in the details table go to the server in one transaction, so that the
// server never holds a name with half its details, nor details of a contact whose save
// failed.

#include <optional>
#include <vector>

#include "data/dataset/ContactTable.h"
#include "data/dataset/Outcome.h"

namespace velmor {

class TDataSet;
class TDataSource;

struct ContactSaveResult {
  // kDone once the server confirmed the COMMIT; kChanged when another desktop changed the
  // name (as the dataset's Update tells it) or the details since they were read; kGone
  // when the contact was deleted meanwhile; kAnswerLost when the COMMIT's answer never
  // came, so the server may hold the save or not.
  CommandOutcome oOutcome;
  // kChanged because of the details: the details the server holds now (the next save is
  // compared with these).
  std::optional<std::vector<contact::Detail>> aDetailsNow;
  // The dataset's rows may hold a write the server undid: they must be read again before
  // they are trusted.
  bool lReadAgain{false};
};

// Saves the row oDT edits or appends (through its Update) and, when aWritten differs from
// aRead, replaces the contact's details by aWritten, all inside one transaction on oDS.
// aRead are the details as they were when the edit began (empty for a new contact); the
// details on the server must still be those, or nothing is written. Unless the save was
// done, oDT is no longer editing afterwards (as after a refused Update). The contact's row
// is locked while its details are compared, so two desktops saving the same contact at
// once are taken one after the other.
ContactSaveResult SaveContactWithDetails(TDataSet& oDT, TDataSource& oDS,
                                         const std::vector<contact::Detail>& aRead,
                                         const std::vector<contact::Detail>& aWritten);

}  // namespace velmor
