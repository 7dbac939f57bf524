#pragma once
// What the columns of a CSV file hold, read from their titles: velmor's own (CODIGO, NOME
// and one column per detail kind and position), the address books' exports people have
// (current and earlier web address-book exports with "Phone 1 - Value" columns, the
// desktop mail programs' "Mobile Phone" and "Primary Email" columns), and what the user
// says of columns that match none of them.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/ContactFile.h"

namespace velmor {

// The title suffix of the column that holds the labels of the column before it.
inline constexpr std::string_view kLabelSuffix = " - Rótulo";

// The header for these titles (UTF-8): each column's use and whether its title is known.
CsvHeader HeaderOf(const std::vector<std::string>& aTitles);

// Whether some column gives the name (whole, or first, middle or last name).
bool GivesName(const std::vector<ColumnUse>& aUses);

// Whether the user must be asked what the columns hold before importing: a title matches
// nothing known, or no column gives the name.
bool MappingNeeded(const CsvHeader& oHeader);

// One choice the mapping step offers for a column.
struct MappingChoice {
  std::string cTitle;  // UTF-8
  ColumnUse oUse;
};
// Ignore, Nome, then each shown kind of detail by its title.
std::vector<MappingChoice> MappingChoices();
// The choice that stands for this use; -1 when none does (a use the titles gave that no
// single choice names, such as "Phone 1 - Label").
int ChoiceOf(const ColumnUse& oUse);

// The uses of aTitles after "Nome=Full Name,Telefone=Phone" (targets: Nome, Código, a
// detail kind by title or property name, Ignorar; columns by title, any letter case).
// Columns not named keep the use their titles gave. False with the reason (Windows-1252)
// when a part is malformed or names what does not exist.
[[nodiscard]] bool ApplyMap(std::string_view cMap, const CsvHeader& oHeader,
                            std::vector<ColumnUse>* aUses, std::string* cError);

}  // namespace velmor
