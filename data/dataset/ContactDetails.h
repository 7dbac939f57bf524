#pragma once
// Reading and writing contacts' details (see contact::Detail) through a data source. Every
// text travels as UTF-8 bytes both ways, whatever the connection's character set, so a
// detail keeps letters the contact table's Windows-1252 names cannot hold.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "data/dataset/ContactTable.h"

namespace velmor {

class TDataSource;

// Each contact's details in position order, by code.
using DetailsByCode = std::map<long long, std::vector<contact::Detail>>;

// Makes the details table when the current database lacks it. False with the server's
// reason in *cReason when it could not be made (the contacts still work without it).
[[nodiscard]] bool EnsureDetailsTable(TDataSource& oDS, std::string* cReason);

// The details of the contacts aCodes (none read for an empty list). False when the server
// refused or could not be asked: LastOutcome says why, and *aDetails is left empty. With
// lForUpdate, inside a transaction, the rows read are locked until it ends.
[[nodiscard]] bool ReadDetails(TDataSource& oDS, std::span<const long long> aCodes,
                               DetailsByCode* aDetails, bool lForUpdate = false);

// Replaces the details of contact nCode by aDetails (positions 1, 2, ...). Two statements:
// the caller runs them inside its own transaction when they must go with another write.
[[nodiscard]] bool WriteDetails(TDataSource& oDS, long long nCode,
                                const std::vector<contact::Detail>& aDetails);

// One parenthesised row of the details table for an INSERT of many rows.
std::string DetailRowText(const TDataSource& oDS, long long nCode, int nPosition,
                          const contact::Detail& oDetail);
// The columns DetailRowText fills, in its order.
std::vector<std::string> DetailColumnNames();

}  // namespace velmor
