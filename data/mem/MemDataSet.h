#pragma once
// A dataset over rows held in memory, with its own record store (TMemRecords). It needs no
// data source and no server: Open takes the rows (an array of row arrays, used in place)
// and the column names, and the fields come from an earlier structure or are inferred from
// the data. The main window's letter index is one; QueryMemDataset copies a query's
// result into one.
//
// Every memory dataset alive is listed with the place it was created at. At the end of the
// run the ones still alive are destroyed; in data debug mode (data/dataset/DataSource.h) they are
// reported instead, one debug-log line each and a warning box with their number.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "data/dataset/DataSet.h"

namespace velmor {

class TMemRecords;

class TMemDataSet : public TDataSet {
 public:
  // Dynamic cursor (so SaveState works), optimistic locking (not read-only), client side.
  TMemDataSet();
  // Leaves the list of live memory datasets.
  ~TMemDataSet() override;
  std::string ClassName() const override { return "TMEMDATASET"; }

  // Joins the list of live memory datasets (naming where), makes the memory store, then
  // creates as a TDataSet. No data source is needed; one given is only registered with.
  void Create(TDataSource* oDataSource = nullptr, std::string_view cName = {},
              std::string_view cProcess = {},
              std::source_location where = std::source_location::current());

  // Opens over aData (an array of rows) with the column names aNames. An open dataset given
  // new rows closes first and opens again over them with the same fields and filter;
  // without new rows it reports "TMemDataSet Já aberto" and answers false. With no rows and
  // no structure the dataset becomes read-only (and says so in the debug log). lEvents
  // fires OnOpen (a logical false cancels) and OnPostOpen. NIL aData means none given.
  [[nodiscard]] bool Open(const Value& aData, const Value& aNames = Value(), bool lEvents = true);
  // Opens without new rows (or with the rows given before Create).
  [[nodiscard]] bool Open() override;
  [[nodiscard]] bool Open(bool lEvents) override { return Open(Value(), Value(), lEvents); }
  // Forgets the dataset in the list of live memory datasets, then as a TDataSet.
  void Destroy(bool lEnd = false) override;

  // Empties the rows (the caller's array too); lUpd (default lUpdLinked) announces it.
  void Zap(std::optional<bool> lUpd = std::nullopt);
  // Fields copied from another dataset (name, display name, dbf name, type, width,
  // decimals), or from an array of {cName, cType, nLen, nDec}; each gets the empty value of
  // its type as default. Refused (false) when the dataset has fields already.
  bool GetStructFrom(TDataSet& oSource);
  bool GetStructFrom(const Value& aStruct);
  // A new row with the fields' defaults is stored at once and becomes current, then edited
  // (a fast edit when lEdit is false). False when any of the three steps was refused.
  [[nodiscard]] bool Append(bool lEdit = true);
  // Locate with the same arguments.
  [[nodiscard]] bool Search(std::string_view cExpr, bool lContinue = false,
                            std::optional<bool> lUpd = std::nullopt) {
    return Locate(cExpr, lContinue, lUpd);
  }

  // The store's data (the caller's array), working set and current row's number in the
  // data; NIL arrays / 1 while there is no memory store.
  Value aData() const;
  Value aWork() const;
  long long OrgRecno() const;
  // The memory store; nullptr if another store was installed.
  TMemRecords* MemRecords() const;

  // Where the dataset was created, for the end-of-run report.
  const std::string& cCreatedIn() const { return createdIn_; }
  int nCreatedLine() const { return createdLine_; }

 private:
  struct PendingOpen {
    Value aData;
    Value aNames;
    bool lEvents{true};
  };

  std::optional<PendingOpen> pending_;
  std::string createdIn_;
  int createdLine_{0};
};

// The memory datasets alive, in creation order.
const std::vector<TMemDataSet*>& MemDataSets();
// The end of the run: every memory dataset alive is ended; in data debug mode each is
// reported instead ("TMemDataset object not destroyed, created on Procname: ..., Line: ...")
// and a warning box gives their number. Registered as an exit step by the first Create.
void MemDataSetExitProc();

// Runs cSelect as a read-only query of oSource and copies its structure and rows into
// oMemDataSet (a new memory dataset owned by the source's owner, or by the source, when
// none is given), which is then open on them. Answers the memory dataset; it is left closed
// when the query failed.
TMemDataSet* QueryMemDataset(TDataSource& oSource, std::string_view cSelect,
                             std::string_view cProcess = {}, TMemDataSet* oMemDataSet = nullptr,
                             std::source_location where = std::source_location::current());

}  // namespace velmor
