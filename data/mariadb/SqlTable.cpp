#include "data/mariadb/SqlTable.h"

#include <memory>

#include "data/dataset/SqlDataSetMakers.h"
#include "data/mariadb/MariaDBRecords.h"

namespace velmor {

void TSqlTable::Create(TDataSource* oDataSource, std::string_view cTableName,
                       std::string_view cProcess) {
  if (!cTableName.empty()) SetTableName(cTableName);
  TDataSet::Create(oDataSource, tableName_, cProcess);
}

void TSqlTable::SetTableName(std::string_view cTableName) {
  tableName_ = std::string(cTableName);
  SetName(tableName_);
}

void TSqlQuery::Create(TDataSource* oDataSource, std::string_view cSelect,
                       std::string_view cProcess) {
  if (!cSelect.empty()) SetSelect(cSelect);
  TDataSet::Create(oDataSource, select_, cProcess);
}

void TSqlQuery::SetSelect(std::string_view cSelect) {
  select_ = std::string(cSelect);
  SetName(select_);
}

void InstallSqlDataSets() {
  SqlDataSetMakers& makers = SqlMakers();
  makers.table = [](TDataSource* oSource, const std::string& cName, const std::string& cProcess) {
    auto table = std::make_unique<TSqlTable>();
    table->Create(oSource, cName, cProcess);
    return std::unique_ptr<TDataSet>(std::move(table));
  };
  makers.query = [](TDataSource* oSource, const std::string& cName, const std::string& cProcess) {
    auto query = std::make_unique<TSqlQuery>();
    query->Create(oSource, cName, cProcess);
    return std::unique_ptr<TDataSet>(std::move(query));
  };
  makers.records = [](TDataSet* oDataSet, bool lIsTable) {
    return std::unique_ptr<TRecords>(std::make_unique<TMariaDBRecords>(oDataSet, lIsTable));
  };
}

namespace {
// NOTE: runs when this file is part of the program; a program that reaches the SQL
// datasets only through the data source calls InstallSqlDataSets() itself.
[[maybe_unused]] const bool kInstalled = (InstallSqlDataSets(), true);
}  // namespace

}  // namespace velmor
