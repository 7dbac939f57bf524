#pragma once
// The SQL datasets: TSqlTable over one table and TSqlQuery over a SELECT text. Both are
// plain datasets whose record store (TMariaDBRecords) their data source supplies; they add
// only the name of what they read. Their statement is the data source's BuildSQLSt of the
// name and aSQLParams; a table dataset's is the bare table name.
//
// The data source makes them through SqlMakers() (data/dataset/SqlDataSetMakers.h); the makers of
// these classes are installed when this library part is linked in, or explicitly by
// InstallSqlDataSets().

#include <string>
#include <string_view>

#include "data/dataset/DataSet.h"

namespace velmor {

class TSqlTable : public TDataSet {
 public:
  TSqlTable() { lIsTable = true; }
  std::string ClassName() const override { return "TSQLTABLE"; }

  // The table name first, then the dataset's own creation with it as cName.
  void Create(TDataSource* oDataSource, std::string_view cTableName = {},
              std::string_view cProcess = {});

  const std::string& cTableName() const { return tableName_; }
  // Also assigns cName, so an open dataset of another name closes and loses its fields.
  void SetTableName(std::string_view cTableName);

 private:
  std::string tableName_;
};

class TSqlQuery : public TDataSet {
 public:
  TSqlQuery() = default;
  std::string ClassName() const override { return "TSQLQUERY"; }

  // The statement first, then the dataset's own creation with it as cName.
  void Create(TDataSource* oDataSource, std::string_view cSelect = {},
              std::string_view cProcess = {});

  const std::string& cSelect() const { return select_; }
  // Also assigns cName (see TSqlTable::SetTableName).
  void SetSelect(std::string_view cSelect);

 private:
  std::string select_;
};

// Installs the makers of TSqlTable, TSqlQuery and TMariaDBRecords in SqlMakers(). Safe to
// call more than once.
void InstallSqlDataSets();

}  // namespace velmor
