#include "exchange/ContactExport.h"

#include <map>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Value.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExchangeMessages.h"
#include "exchange/VCardFormat.h"
#include "platform/files/RegularFile.h"

namespace velmor {

namespace {
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr int kRowsAtOnce = 4096;

std::string CannotWrite(const std::string& cPath, const FileRefusal& why) {
  return MsgText(msg::kCannotWrite, {Utf8ToCp1252(cPath), FileRefusalText(why)});
}
}  // namespace

ContactFileWriter::ContactFileWriter(ContactFormat format, std::string cDatabase)
    : format_(format), database_(std::move(cDatabase)) {}

ContactFileWriter::~ContactFileWriter() {
  Discard();
}

bool ContactFileWriter::Open(const std::string& cPath, std::string* cError,
                             const CsvLayout& oLayout) {
  layout_ = oLayout;
  path_ = cPath;
  file_ = std::make_unique<ReplacementFile>(cPath);
  FileRefusal why;
  if (!file_->Open(&why)) {
    *cError = CannotWrite(cPath, why);
    file_.reset();
    return false;
  }
  buffer_.reserve(kFlushBytes + 4096);
  if (format_ == ContactFormat::kCsv) buffer_ = CsvHead(layout_);
  return true;
}

bool ContactFileWriter::Add(std::int64_t nCode, std::string_view cName,
                            const std::vector<contact::Detail>& aDetails) {
  if (format_ == ContactFormat::kCsv) {
    AppendCsvContact(buffer_, layout_, nCode, cName, aDetails);
  } else {
    AppendVCardContact(buffer_, database_, nCode, cName, aDetails);
  }
  return buffer_.size() < kFlushBytes || Flush();
}

bool ContactFileWriter::Flush() {
  if (!file_) return false;
  const bool ok = file_->Write(buffer_, &failure_);
  buffer_.clear();
  return ok;
}

bool ContactFileWriter::Commit(std::string* cError) {
  if (!file_) return false;
  if (!Flush() || !file_->Commit(&failure_)) {
    *cError = CannotWrite(path_, failure_);
    file_.reset();
    return false;
  }
  file_.reset();
  return true;
}

std::string ContactFileWriter::FailureText() const {
  return CannotWrite(path_, failure_);
}

void ContactFileWriter::Discard() {
  if (file_) file_->Discard();
  file_.reset();
}

namespace {
// The CSV columns the details need: per kind, the most one contact has and whether any
// has a label. False when the server could not say.
bool LayoutOf(TDataSource& oDS, bool lDetails, CsvLayout* layout, std::string* cError) {
  *layout = {};
  if (!lDetails) return true;
  const std::string code = contact::kDetailCode.cName;
  const std::string kind = oDS.Utf8Column(contact::kDetailKind.cName);
  const std::string label = contact::kDetailLabel.cName;
  // NOTE: kinds are told apart byte for byte: the table's collation would take
  // "item1.X-ABLabel" and "ITEM1.X-ABLABEL" for one.
  const std::string sql = "SELECT k, MAX(n), MAX(l) FROM (SELECT " + code + ", " + kind +
                          " AS k, COUNT(*) AS n, MAX(" + label + " <> '') AS l FROM " +
                          contact::kDetailsTable + " GROUP BY " + code + ", k) AS t GROUP BY k";
  Value rows;
  if (!oDS.Execute(sql, {}, &rows)) {
    *cError = MsgText(msg::kServerFailed, {oDS.LastError()});
    return false;
  }
  std::map<std::string, KindCount> kinds;
  for (const Value& row : rows.Elements())
    kinds[row[1].Text()] = {static_cast<int>(row[2].AsInteger()), row[3].AsInteger() != 0};
  *layout = CsvLayoutOf(kinds);
  return true;
}

// Opens the writer, feeds it through bWalk (which answers false when the walk failed and
// sets cError or lCanceled), commits.
ExportResult Export(const std::string& cPath, ContactFormat format, const std::string& cDatabase,
                    TDataSource* oDS,
                    const std::function<bool(ContactFileWriter&, ExportResult&, bool)>& bWalk) {
  ExportResult result;
  const bool details = oDS != nullptr && oDS->HasTable(contact::kDetailsTable);
  CsvLayout layout;
  if (format == ContactFormat::kCsv && oDS != nullptr &&
      !LayoutOf(*oDS, details, &layout, &result.cError))
    return result;
  ContactFileWriter writer(format, cDatabase);
  if (!writer.Open(cPath, &result.cError, layout)) return result;
  if (!bWalk(writer, result, details)) {
    writer.Discard();
    return result;
  }
  result.lOk = writer.Commit(&result.cError);
  return result;
}

struct Pending {
  std::int64_t nCode;
  std::string cName;
};

// Writes the rows held, with their details read in one statement.
bool WriteBatch(ContactFileWriter& writer, ExportResult& result, TDataSource* oDS, bool lDetails,
                const std::vector<Pending>& aRows) {
  DetailsByCode details;
  if (lDetails && !aRows.empty()) {
    std::vector<long long> codes;
    codes.reserve(aRows.size());
    for (const Pending& p : aRows)
      codes.push_back(p.nCode);
    if (!ReadDetails(*oDS, codes, &details)) {
      result.cError = MsgText(msg::kServerFailed, {oDS->LastError()});
      return false;
    }
  }
  static const std::vector<contact::Detail> kNone;
  for (const Pending& p : aRows) {
    const auto it = details.find(p.nCode);
    if (!writer.Add(p.nCode, p.cName, it == details.end() ? kNone : it->second)) {
      result.cError = writer.FailureText();
      return false;
    }
    ++result.nWritten;
  }
  return true;
}

bool Proceed(const ExportProgress& bProgress, ExportResult& result) {
  if (!bProgress || bProgress(result.nWritten)) return true;
  result.lCanceled = true;
  return false;
}
}  // namespace

ExportResult ExportTable(TDataSource& oDS, const std::string& cPath, ContactFormat format,
                         const std::string& cDatabase, const ExportProgress& bProgress) {
  return Export(
      cPath, format, cDatabase, &oDS,
      [&](ContactFileWriter& writer, ExportResult& result, bool lDetails) {
        const std::string code = contact::kCode.cName;
        const std::string select =
            "SELECT " + code + ", " + contact::kName.cName + " FROM " + contact::kTable;
        auto serverFailed = [&] {
          result.cError = MsgText(msg::kServerFailed, {oDS.LastError()});
          return false;
        };
        Value rows = Value::NewArray();
        if (!lDetails) {
          // Nothing else to ask the server for: the rows are written as they arrive.
          const ResultHandle h = oDS.SQLPrepare(select + " ORDER BY " + code);
          if (h == 0) return serverFailed();
          while (true) {
            rows.Resize(0);
            const int status = oDS.SQLGetRows(h, rows, kRowsAtOnce);
            for (const Value& row : rows.Elements()) {
              if (!writer.Add(row[1].AsInteger(),
                              row[2].IsText() ? row[2].AsText() : std::string_view())) {
                result.cError = writer.FailureText();
                oDS.SQLFinalize(h);
                return false;
              }
              ++result.nWritten;
            }
            if (status != 0 && status != -1) {
              serverFailed();
              oDS.SQLFinalize(h);
              return false;
            }
            if (!Proceed(bProgress, result)) {
              oDS.SQLFinalize(h);
              return false;
            }
            if (status == -1) break;
          }
          oDS.SQLFinalize(h);
          return true;
        }
        // NOTE: one statement at a time on the connection: a page of rows is held whole before
        // its details are asked for, and the next page starts after its last code.
        std::vector<Pending> batch;
        std::int64_t after = -1;
        while (true) {
          rows.Resize(0);
          if (!oDS.Execute(select + " WHERE " + code + " > " + std::to_string(after) +
                               " ORDER BY " + code + " LIMIT " + std::to_string(kRowsAtOnce),
                           {}, &rows))
            return serverFailed();
          batch.clear();
          for (const Value& row : rows.Elements())
            batch.push_back({row[1].AsInteger(), row[2].IsText() ? row[2].Text() : std::string()});
          if (batch.empty()) break;
          after = batch.back().nCode;
          if (!WriteBatch(writer, result, &oDS, true, batch) || !Proceed(bProgress, result))
            return false;
          if (batch.size() < static_cast<std::size_t>(kRowsAtOnce)) break;
        }
        return true;
      });
}

ExportResult ExportDataSet(TDataSet& oDT, const std::string& cPath, ContactFormat format,
                           const std::string& cDatabase, const ExportProgress& bProgress,
                           TDataSource* oDS) {
  return Export(
      cPath, format, cDatabase, oDS,
      [&](ContactFileWriter& writer, ExportResult& result, bool lDetails) {
        const int codeField = oDT.FieldPos(contact::kCode.cName);
        const int nameField = oDT.FieldPos(contact::kName.cName);
        const bool saved = oDT.SaveState(true);
        bool ok = true;
        std::vector<Pending> batch;
        oDT.GoTop(false);
        while (ok && !oDT.Eof()) {
          const Value code = oDT.FieldGet(codeField, true);
          const Value name = oDT.FieldGet(nameField, true);
          batch.push_back({code.AsInteger(), name.IsText() ? name.Text() : std::string()});
          if (batch.size() == static_cast<std::size_t>(kRowsAtOnce)) {
            ok = WriteBatch(writer, result, oDS, lDetails, batch) && Proceed(bProgress, result);
            batch.clear();
          }
          oDT.Skip(1, false);
        }
        if (ok) ok = WriteBatch(writer, result, oDS, lDetails, batch) && Proceed(bProgress, result);
        if (saved) oDT.RestoreState(true);
        return ok;
      });
}

ExportResult ExportDataSetRows(TDataSet& oDT, const std::vector<Value>& aKeys,
                               const std::string& cPath, ContactFormat format,
                               const std::string& cDatabase, const ExportProgress& bProgress,
                               TDataSource* oDS) {
  return Export(
      cPath, format, cDatabase, oDS,
      [&](ContactFileWriter& writer, ExportResult& result, bool lDetails) {
        const auto codeField = static_cast<std::size_t>(oDT.FieldPos(contact::kCode.cName));
        const auto nameField = static_cast<std::size_t>(oDT.FieldPos(contact::kName.cName));
        const Value rows = oDT.RowsWithKeys(aKeys);
        std::vector<Pending> batch;
        for (const Value& row : rows.Elements()) {
          const Value& name = row[nameField];
          batch.push_back(
              {row[codeField].AsInteger(), name.IsText() ? name.Text() : std::string()});
          if (batch.size() == static_cast<std::size_t>(kRowsAtOnce)) {
            if (!WriteBatch(writer, result, oDS, lDetails, batch) || !Proceed(bProgress, result))
              return false;
            batch.clear();
          }
        }
        return WriteBatch(writer, result, oDS, lDetails, batch) && Proceed(bProgress, result);
      });
}

}  // namespace velmor
