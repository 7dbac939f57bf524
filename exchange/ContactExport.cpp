#include "exchange/ContactExport.h"

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Value.h"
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

bool ContactFileWriter::Open(const std::string& cPath, std::string* cError) {
  path_ = cPath;
  file_ = std::make_unique<ReplacementFile>(cPath);
  FileRefusal why;
  if (!file_->Open(&why)) {
    *cError = CannotWrite(cPath, why);
    file_.reset();
    return false;
  }
  buffer_.reserve(kFlushBytes + 4096);
  if (format_ == ContactFormat::kCsv) buffer_ = CsvHead();
  return true;
}

bool ContactFileWriter::Add(std::int64_t nCode, std::string_view cName) {
  if (format_ == ContactFormat::kCsv) {
    AppendCsvContact(buffer_, nCode, cName);
  } else {
    AppendVCardContact(buffer_, database_, nCode, cName);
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
// Opens the writer, feeds it through bWalk (which answers false when the walk failed and
// sets cError or lCanceled), commits.
ExportResult Export(const std::string& cPath, ContactFormat format, const std::string& cDatabase,
                    const std::function<bool(ContactFileWriter&, ExportResult&)>& bWalk) {
  ExportResult result;
  ContactFileWriter writer(format, cDatabase);
  if (!writer.Open(cPath, &result.cError)) return result;
  if (!bWalk(writer, result)) {
    writer.Discard();
    return result;
  }
  result.lOk = writer.Commit(&result.cError);
  return result;
}

bool Write(ContactFileWriter& writer, ExportResult& result, const Value& code, const Value& name) {
  if (writer.Add(code.AsInteger(), name.IsText() ? name.AsText() : std::string_view())) {
    ++result.nWritten;
    return true;
  }
  result.cError = writer.FailureText();
  return false;
}

bool Proceed(const ExportProgress& bProgress, ExportResult& result) {
  if (!bProgress || bProgress(result.nWritten)) return true;
  result.lCanceled = true;
  return false;
}
}  // namespace

ExportResult ExportTable(TDataSource& oDS, const std::string& cPath, ContactFormat format,
                         const std::string& cDatabase, const ExportProgress& bProgress) {
  return Export(cPath, format, cDatabase, [&](ContactFileWriter& writer, ExportResult& result) {
    const std::string code = contact::kCode.cName;
    const ResultHandle h = oDS.SQLPrepare("SELECT " + code + ", " + contact::kName.cName +
                                          " FROM " + contact::kTable + " ORDER BY " + code);
    if (h == 0) {
      result.cError = MsgText(msg::kServerFailed, {oDS.LastError()});
      return false;
    }
    Value rows = Value::NewArray();
    while (true) {
      rows.Resize(0);
      const int status = oDS.SQLGetRows(h, rows, kRowsAtOnce);
      for (const Value& row : rows.Elements()) {
        if (!Write(writer, result, row[1], row[2])) {
          oDS.SQLFinalize(h);
          return false;
        }
      }
      if (status != 0 && status != -1) {
        result.cError = MsgText(msg::kServerFailed, {oDS.LastError()});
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
  });
}

ExportResult ExportDataSet(TDataSet& oDT, const std::string& cPath, ContactFormat format,
                           const std::string& cDatabase, const ExportProgress& bProgress) {
  return Export(cPath, format, cDatabase, [&](ContactFileWriter& writer, ExportResult& result) {
    const int codeField = oDT.FieldPos(contact::kCode.cName);
    const int nameField = oDT.FieldPos(contact::kName.cName);
    const bool saved = oDT.SaveState(true);
    bool ok = true;
    oDT.GoTop(false);
    while (ok && !oDT.Eof()) {
      ok = Write(writer, result, oDT.FieldGet(codeField, true), oDT.FieldGet(nameField, true));
      if (ok && result.nWritten % kRowsAtOnce == 0) ok = Proceed(bProgress, result);
      oDT.Skip(1, false);
    }
    if (ok) ok = Proceed(bProgress, result);
    if (saved) oDT.RestoreState(true);
    return ok;
  });
}

ExportResult ExportDataSetRows(TDataSet& oDT, const std::vector<Value>& aKeys,
                               const std::string& cPath, ContactFormat format,
                               const std::string& cDatabase, const ExportProgress& bProgress) {
  return Export(cPath, format, cDatabase, [&](ContactFileWriter& writer, ExportResult& result) {
    const auto codeField = static_cast<std::size_t>(oDT.FieldPos("CODIGO"));
    const auto nameField = static_cast<std::size_t>(oDT.FieldPos("NOME"));
    const Value rows = oDT.RowsWithKeys(aKeys);
    for (const Value& row : rows.Elements()) {
      if (!Write(writer, result, row[codeField], row[nameField])) return false;
      if (result.nWritten % kRowsAtOnce == 0 && !Proceed(bProgress, result)) return false;
    }
    return Proceed(bProgress, result);
  });
}

}  // namespace velmor
