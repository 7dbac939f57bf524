#pragma once
// Writing contacts to a CSV or vCard file. The file appears whole or not at all: it is
// written beside its place under another name and put in place at the end. Only a regular
// file is replaced, and never through a symlink; a FIFO or a device is refused.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "exchange/ContactFile.h"
#include "exchange/CsvFormat.h"
#include "platform/files/RegularFile.h"

namespace velmor {

class TDataSet;
class TDataSource;

class ContactFileWriter {
 public:
  // cDatabase goes into each vCard's UID.
  ContactFileWriter(ContactFormat format, std::string cDatabase);
  ~ContactFileWriter();
  ContactFileWriter(const ContactFileWriter&) = delete;
  ContactFileWriter& operator=(const ContactFileWriter&) = delete;

  // False with the reason (Windows-1252) when the file cannot be made. A CSV file gets
  // the columns of oLayout for the details.
  [[nodiscard]] bool Open(const std::string& cPath, std::string* cError,
                          const CsvLayout& oLayout = {});
  // The name in Windows-1252, the details in their order.
  [[nodiscard]] bool Add(std::int64_t nCode, std::string_view cName,
                         const std::vector<contact::Detail>& aDetails = {});
  // Puts the file in place; false (nothing changed at cPath) when it cannot.
  [[nodiscard]] bool Commit(std::string* cError);
  // Leaves cPath as it was.
  void Discard();
  // Why the last Add could not write (Windows-1252).
  std::string FailureText() const;

 private:
  [[nodiscard]] bool Flush();

  ContactFormat format_;
  std::string database_;
  std::string path_;
  std::string buffer_;
  CsvLayout layout_;
  std::unique_ptr<ReplacementFile> file_;
  FileRefusal failure_;
};

struct ExportResult {
  bool lOk{false};
  bool lCanceled{false};
  std::int64_t nWritten{0};
  std::string cError;  // Windows-1252
};

// Called every few thousand contacts with those written; false cancels (no file is made).
using ExportProgress = std::function<bool(std::int64_t nDone)>;

// Every contact of the table, by code, read from the server as it is written, with every
// detail (none when the details table is missing).
ExportResult ExportTable(TDataSource& oDS, const std::string& cPath, ContactFormat format,
                         const std::string& cDatabase, const ExportProgress& bProgress = {});
// The contacts of the dataset in its current order and filter; it is back on its record
// afterwards and announces nothing meanwhile. Their details are read through oDS when
// it is given.
ExportResult ExportDataSet(TDataSet& oDT, const std::string& cPath, ContactFormat format,
                           const std::string& cDatabase, const ExportProgress& bProgress = {},
                           TDataSource* oDS = nullptr);
// Only the dataset's rows whose keys aKeys lists, in the dataset's current order; the
// dataset does not move. With oDS their details too.
ExportResult ExportDataSetRows(TDataSet& oDT, const std::vector<Value>& aKeys,
                               const std::string& cPath, ContactFormat format,
                               const std::string& cDatabase, const ExportProgress& bProgress = {},
                               TDataSource* oDS = nullptr);

}  // namespace velmor
