#pragma once
// The contact table as the first run creates it. The tests of the data layer create their
// tables with this very statement, so every search and change is tried against the table a
// user has, index included.

namespace velmor {

// NOTE: the table's name is written in lower case here and everywhere else, so the
// program works whatever the server's lower_case_table_names says, and also with a table
// an earlier program created on a Windows server.
inline constexpr const char* kContactTable = "contatos";
inline constexpr const char* kCreateContactTable =
    "CREATE TABLE `contatos` (`CODIGO` INT(10) NOT NULL AUTO_INCREMENT, `NOME` CHAR(50) NULL, "
    "PRIMARY KEY (`CODIGO`), INDEX `NOME` (`NOME`)) COLLATE='latin1_swedish_ci' ENGINE=InnoDB "
    "AUTO_INCREMENT=1;";

}  // namespace velmor
