#include "data/dataset/ContactDetails.h"

#include "core/Value.h"
#include "data/dataset/DataSource.h"

namespace velmor {

namespace {

std::string CodeList(std::span<const long long> aCodes) {
  std::string out;
  for (const long long code : aCodes) {
    if (!out.empty()) out += ',';
    out += std::to_string(code);
  }
  return out;
}

}  // namespace

std::vector<std::string> DetailColumnNames() {
  std::vector<std::string> names;
  for (const contact::Column& c : contact::kDetailColumns)
    names.emplace_back(c.cName);
  return names;
}

bool EnsureDetailsTable(TDataSource& oDS, std::string* cReason) {
  if (oDS.HasTable(contact::kDetailsTable)) return true;
  if (oDS.Execute(contact::CreateDetailsTableStatement())) return true;
  if (cReason != nullptr) *cReason = oDS.LastOutcome().Text();
  return false;
}

bool ReadDetails(TDataSource& oDS, std::span<const long long> aCodes, DetailsByCode* aDetails,
                 bool lForUpdate) {
  aDetails->clear();
  if (aCodes.empty()) return true;
  const std::string code = contact::kDetailCode.cName;
  const std::string position = contact::kDetailPosition.cName;
  const std::string sql = "SELECT " + code + ", " + oDS.Utf8Column(contact::kDetailKind.cName) +
                          ", " + oDS.Utf8Column(contact::kDetailLabel.cName) + ", " +
                          oDS.Utf8Column(contact::kDetailValue.cName) + " FROM " +
                          contact::kDetailsTable + " WHERE " + code + " IN (" + CodeList(aCodes) +
                          ") ORDER BY " + code + ", " + position +
                          (lForUpdate ? " FOR UPDATE" : "");
  Value rows;
  if (!oDS.Execute(sql, {}, &rows)) return false;
  for (const Value& row : rows.Items()) {
    contact::Detail d;
    d.cKind = row[2].Text();
    d.cLabel = row[3].IsNil() ? std::string() : row[3].Text();
    d.cValue = row[4].IsNil() ? std::string() : row[4].Text();
    (*aDetails)[row[1].AsInteger()].push_back(std::move(d));
  }
  return true;
}

std::string DetailRowText(const TDataSource& oDS, long long nCode, int nPosition,
                          const contact::Detail& oDetail) {
  return "(" + std::to_string(nCode) + "," + std::to_string(nPosition) + "," +
         oDS.Utf8Literal(oDetail.cKind) + "," + oDS.Utf8Literal(oDetail.cLabel) + "," +
         oDS.Utf8Literal(oDetail.cValue) + ")";
}

bool WriteDetails(TDataSource& oDS, long long nCode, const std::vector<contact::Detail>& aDetails) {
  if (!oDS.Execute(std::string("DELETE FROM ") + contact::kDetailsTable + " WHERE " +
                   contact::kDetailCode.cName + " = " + std::to_string(nCode)))
    return false;
  if (aDetails.empty()) return true;
  std::string rows;
  for (std::size_t i = 0; i < aDetails.size(); ++i) {
    if (i > 0) rows += ',';
    rows += DetailRowText(oDS, nCode, static_cast<int>(i) + 1, aDetails[i]);
  }
  return oDS.Execute(oDS.InsertRowsText(contact::kDetailsTable, DetailColumnNames(), rows));
}

}  // namespace velmor
