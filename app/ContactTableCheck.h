#pragma once
// Whether the contact table the program is about to work on has the columns it relies on:
// an integer CODIGO and a character NOME. A table an administrator changed (a column
// renamed, another type) would otherwise open as if nothing were wrong, and a new contact
// would be saved without its name and reported as saved.

#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"

namespace velmor {

class TMariaDBDataSource;

// Sub-codes of the run-time error the check raises.
namespace tablecode {
inline constexpr int kNoTable = 1;
inline constexpr int kNoColumn = 2;
inline constexpr int kWrongType = 3;
}  // namespace tablecode

struct TableMisfit {
  int nCode{0};              // tablecode
  std::string cDescription;  // Windows-1252, for the user and the log
  Value aColumns;            // the columns as the server described them: "NAME type" texts
};

// Asks the server, on ds's open connection, for the columns of the contact table in cSchema
// ("" for the connection's database). Empty when the table fits, and also when the server
// could not answer (the command that follows meets the same failure and reports it).
std::optional<TableMisfit> ContactTableMisfit(TMariaDBDataSource& ds,
                                              const std::string& cSchema = {});

// At start-up, before the main window: connects ds without showing anything and, when its
// contact table is missing or does not fit, raises the program's run-time error and ends
// the program. When the table fits, fnFits runs on that connection (with ds's own error
// display), for the other statements the start-up owes before the window reads its
// contacts. ds is left disconnected; a connection that fails is left to the main window,
// which says so. True when the server answered and fnFits ran.
bool CheckContactTable(TMariaDBDataSource& ds, const std::function<void()>& fnFits = {});

}  // namespace velmor
