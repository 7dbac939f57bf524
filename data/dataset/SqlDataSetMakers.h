#pragma once
// How a MariaDB data source makes its SQL datasets (a table, a query) and the record store
// behind them. The data source fixes the arguments (owner, name as given, process tag in
// upper case); the dataset classes install the makers that build the objects.

#include <functional>
#include <memory>
#include <string>

namespace velmor {

class TDataSet;
class TDataSource;
class TRecords;

struct SqlDataSetMakers {
  // A dataset over cName (a table name, or a SELECT text) registered with oSource under
  // cProcess. The data source hands it to its owner.
  using DataSetMaker = std::function<std::unique_ptr<TDataSet>(
      TDataSource* oSource, const std::string& cName, const std::string& cProcess)>;
  DataSetMaker table;
  DataSetMaker query;
  // The record store for oDataSet; lIsTable for a table dataset.
  std::function<std::unique_ptr<TRecords>(TDataSet* oDataSet, bool lIsTable)> records;
};

// The makers of this process; empty until the SQL dataset classes install theirs.
SqlDataSetMakers& SqlMakers();

}  // namespace velmor
