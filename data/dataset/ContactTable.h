#pragma once
// The contact as the program stores it: the one description that the first run's table,
// the window's grid and editor, the listing, the contact files and the tests all derive
// their uses from. A use that needs the table's name, a column's name, its length or its
// title reads it here.

#include <string>
#include <string_view>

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

// --- The details --------------------------------------------------------------------------
// A contact's phones, e-mails, addresses, notes and any other property a contact file
// brings, one row per item, beside the table above (which stays as it always was). Texts
// are UTF-8 (utf8mb4 on the server): a detail is not limited to Windows-1252.
inline constexpr const char* kDetailsTable = "contatos_detalhes";
inline constexpr Column kDetailCode{"CODIGO", "codigo", 10, "Código"};
inline constexpr Column kDetailPosition{"POSICAO", "posicao", 5, "Posição"};
// The property's name as contact files (vCard) write it, with its group when it has one:
// TEL, EMAIL, ADR, ORG, TITLE, BDAY, URL, NOTE, FN, N, X-..., item1.X-ABLabel, ...
inline constexpr Column kDetailKind{"TIPO", "tipo", 64, "Tipo"};
// cell, home, work, or the file's own label.
inline constexpr Column kDetailLabel{"ROTULO", "rotulo", 64, "Rótulo"};
inline constexpr Column kDetailValue{"VALOR", "valor", 65535, "Valor"};
inline constexpr Column kDetailColumns[] = {kDetailCode, kDetailPosition, kDetailKind, kDetailLabel,
                                            kDetailValue};

// The kinds the editor shows and edits, with their titles (UTF-8); any other kind is kept
// as it came and written back.
struct DetailKind {
  const char* cProperty;
  const char* cTitle;
};
// The kinds whose values the editor checks, and the grid's and the search's kinds.
inline constexpr const char* kPhone = "TEL";
inline constexpr const char* kEmail = "EMAIL";
inline constexpr const char* kBirthday = "BDAY";
inline constexpr DetailKind kShownKinds[] = {
    {kPhone, "Telefone"}, {kEmail, "E-mail"},         {"ADR", "Endereço"}, {"ORG", "Empresa"},
    {"TITLE", "Cargo"},   {kBirthday, "Aniversário"}, {"URL", "Site"},     {"NOTE", "Observação"}};
// The detail that keeps a name as it was written when Windows-1252 cannot hold it (NOME
// then holds its Latin transliteration).
inline constexpr const char* kWrittenName = "FN";

// One detail of a contact.
struct Detail {
  std::string cKind;   // kDetailKind
  std::string cLabel;  // kDetailLabel, "" for none
  std::string cValue;  // UTF-8
  bool operator==(const Detail&) const = default;
};

// The statement that makes the details table: key (code, position), the code a foreign key
// of the contact table with ON DELETE CASCADE, so that a contact deleted by any program
// takes its details with it.
std::string CreateDetailsTableStatement();

}  // namespace velmor::contact
