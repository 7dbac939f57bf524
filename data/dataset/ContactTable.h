#pragma once
// The contact as the program stores it: the one description that the first run's table,
// the window's grid and editor, the listing, the contact files and the tests all derive
// their uses from. A use that needs the table's name, a column's name, its length or its
// title reads it here.

#include <string>

namespace velmor::contact {

// A column of the contact table.
struct Column {
  const char* cName;   // as the table names it
  const char* cField;  // as the program looks the dataset's field up (names ignore case)
  int nLength;         // the characters it holds or shows
  const char* cTitle;  // its title in the listing (UTF-8)
};

// NOTE: the table's name is written in lower case here and everywhere else, so the
// program works whatever the server's lower_case_table_names says, and also with a table
// an earlier program created on a Windows server.
inline constexpr const char* kTable = "contatos";
// The code the server gives each contact (AUTO_INCREMENT), its key.
inline constexpr Column kCode{"CODIGO", "codigo", 10, "Código"};
// The name, in capitals, of up to 50 Windows-1252 characters.
inline constexpr Column kName{"NOME", "nome", 50, "Nome"};
inline constexpr Column kColumns[] = {kCode, kName};

// The statement that makes the table as the first run creates it, index on the name
// included (it decides the order in which the server returns the rows).
std::string CreateTableStatement();

}  // namespace velmor::contact
