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

}  // namespace velmor::contact
