#include "data/dataset/ContactTable.h"

namespace velmor::contact {

std::string CreateTableStatement() {
  const std::string code = kCode.cName;
  const std::string name = kName.cName;
  return std::string("CREATE TABLE `") + kTable + "` (`" + code + "` INT(" +
         std::to_string(kCode.nLength) + ") NOT NULL AUTO_INCREMENT, `" + name + "` CHAR(" +
         std::to_string(kName.nLength) + ") NULL, PRIMARY KEY (`" + code + "`), INDEX `" + name +
         "` (`" + name + "`)) COLLATE='latin1_swedish_ci' ENGINE=InnoDB AUTO_INCREMENT=1;";
}

std::string CreateDetailsTableStatement() {
  const auto quoted = [](const Column& c) { return std::string("`") + c.cName + "`"; };
  return std::string("CREATE TABLE IF NOT EXISTS `") + kDetailsTable + "` (" + quoted(kDetailCode) +
         " INT(" + std::to_string(kDetailCode.nLength) + ") NOT NULL, " + quoted(kDetailPosition) +
         " SMALLINT NOT NULL, " + quoted(kDetailKind) + " VARCHAR(" +
         std::to_string(kDetailKind.nLength) + ") NOT NULL, " + quoted(kDetailLabel) + " VARCHAR(" +
         std::to_string(kDetailLabel.nLength) + ") NOT NULL DEFAULT '', " + quoted(kDetailValue) +
         " TEXT NOT NULL, PRIMARY KEY (" + quoted(kDetailCode) + ", " + quoted(kDetailPosition) +
         "), CONSTRAINT `" + kDetailsTable + "_contato` FOREIGN KEY (" + quoted(kDetailCode) +
         ") REFERENCES `" + kTable + "` (" + quoted(kCode) +
         ") ON DELETE CASCADE) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci ENGINE=InnoDB;";
}

}  // namespace velmor::contact
