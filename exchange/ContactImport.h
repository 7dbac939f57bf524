#pragma once
// Writing the contacts read from a file into the contact table and their details into the
// details table: all of them in one transaction, in multi-row INSERTs, or none (a server
// error or a cancel rolls back).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/ContactFile.h"

namespace velmor {

class TDataSource;

// For each contact, whether a contact of exactly that name (byte for byte) is stored.
// False with the server's reason in *cError when it could not be asked.
[[nodiscard]] bool FindExistingNames(TDataSource& oDS, const std::vector<FileContact>& aContacts,
                                     std::vector<bool>* aExists, std::string* cError);

struct ImportOptions {
  // Leaves out the contacts whose name is stored already (by default both are kept, as
  // adding one by hand does).
  bool lSkipExisting{false};
  // A contact whose code is stored already replaces that contact's name instead of
  // becoming a new one; without it the server gives every contact a new code.
  bool lUpdateByCode{false};
  // Called before the first statement and after each one with the contacts written and
  // their total; false cancels (everything rolls back).
  std::function<bool(std::int64_t nDone, std::int64_t nTotal)> bProgress;
};

// A contact an import added: the code the server gave it and the name as sent.
struct AddedContact {
  std::int64_t nCode{0};
  std::string cName;
};

struct ImportResult {
  // kAnswerLost: the answer to the COMMIT never came back, so the contacts may or may not
  // have been stored; only reading the table tells.
  enum Status { kDone, kCanceled, kFailed, kAnswerLost };
  Status nStatus{kFailed};
  std::int64_t nInserted{0};
  std::int64_t nUpdated{0};
  std::int64_t nSkipped{0};    // existing names left out
  std::int64_t nFirstCode{0};  // the code of the first contact added; 0 when none
  // kDone: every contact added, in the order written; empty when the server does not say
  // which codes a statement of several rows took (a cluster's counter interleaves them).
  std::vector<AddedContact> aAdded;
  // Details the contacts brought that could not be kept: the details table is missing.
  std::int64_t nDetailsNotKept{0};
  std::string cError;  // kFailed, kAnswerLost: what to tell, with the server's reason
};

// aExists as FindExistingNames answered it (empty when lSkipExisting is off). Nothing is
// kept unless the answer is kDone.
ImportResult ImportContacts(TDataSource& oDS, const std::vector<FileContact>& aContacts,
                            const std::vector<bool>& aExists, const ImportOptions& options);

}  // namespace velmor
