// Importing and exporting against the test server: every name goes in as data and comes
// back byte for byte, all or nothing, existing names found by their bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactImport.h"
#include "tests/data/mariadb/SqlTestSupport.h"

namespace velmor {
namespace {

using testing::ContatosTest;

std::string Slurp(const std::string& cPath) {
  std::ifstream in(cPath, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class ContactImport : public ContatosTest {
 protected:
  // The names on the server by code, as hexadecimal bytes the server itself gives.
  std::vector<std::string> HexNames() {
    std::vector<std::string> out;
    const Value rows = admin.QueryArray("SELECT HEX(NOME) FROM contatos ORDER BY CODIGO");
    for (const Value& row : rows.Elements())
      out.push_back(row[1].Text());
    return out;
  }
  long long Count() { return admin.QueryValue("SELECT COUNT(*) FROM contatos").AsInteger(); }

  ContactFileContents Read(const std::string& cPath, ContactFormat format) {
    ContactFileContents contents;
    std::string error;
    EXPECT_TRUE(ReadContactFile(cPath, format, &contents, &error)) << error;
    return contents;
  }

  ImportResult Import(const std::vector<FileContact>& contacts, ImportOptions options = {}) {
    std::vector<bool> exists;
    std::string error;
    EXPECT_TRUE(FindExistingNames(ds, contacts, &exists, &error)) << error;
    return ImportContacts(ds, contacts, exists, options);
  }

  std::string Temp(const char* cName) { return ::testing::TempDir() + "/" + database + cName; }
};

TEST_F(ContactImport, EachRealFileRoundTripsByteForByteThroughBothFormats) {
  const char* files[] = {"spreadsheet_semicolon_cp1252.csv", "utf8_bom_multiline.csv",
                         "phone_v21_quoted_printable.vcf", "addressbook_v30_folded.vcf",
                         "v40_n_only.vcf"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = std::string(VELMOR_EXCHANGE_FILES "/") + file;
    const std::string before = Slurp(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const auto mtime = st.st_mtim;
    const ContactFileContents contents = Read(path, *FormatFromFileName(path));
    Admin({"TRUNCATE contatos"});
    ASSERT_EQ(Import(contents.aContacts).nStatus, ImportResult::kDone);
    const std::vector<std::string> first = HexNames();
    ASSERT_EQ(first.size(), contents.aContacts.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      std::string hex;
      for (unsigned char c : contents.aContacts[i].cName) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      EXPECT_EQ(first[i], hex) << "stored exactly as read";
    }
    for (ContactFormat format : {ContactFormat::kCsv, ContactFormat::kVCard}) {
      const std::string out = Temp(format == ContactFormat::kCsv ? "out.csv" : "out.vcf");
      const ExportResult exported = ExportTable(ds, out, format, database);
      ASSERT_TRUE(exported.lOk) << exported.cError;
      EXPECT_EQ(exported.nWritten, static_cast<std::int64_t>(first.size()));
      Admin({"TRUNCATE contatos"});
      ASSERT_EQ(Import(Read(out, format).aContacts).nStatus, ImportResult::kDone);
      EXPECT_EQ(HexNames(), first);
      std::remove(out.c_str());
    }
    EXPECT_EQ(Slurp(path), before) << "the file is only read";
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
  }
}

TEST_F(ContactImport, HostileNamesGoInAsData) {
  const std::vector<std::string> names = {"'",
                                          "''",
                                          "\\",
                                          "\\'",
                                          "%",
                                          "_",
                                          "X'); DROP TABLE contatos; --",
                                          "\" OR 1=1 --",
                                          "A\\'; DELETE FROM contatos; #",
                                          "END'",
                                          "?",
                                          "$1",
                                          "${HOME}"};
  std::vector<FileContact> contacts;
  for (const std::string& n : names)
    contacts.push_back({0, n, 0});
  const ImportResult result = Import(contacts);
  ASSERT_EQ(result.nStatus, ImportResult::kDone) << result.cError;
  const Value rows = admin.QueryArray("SELECT NOME FROM contatos ORDER BY CODIGO");
  ASSERT_EQ(rows.Len(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(rows[i + 1][1].Text(), names[i]);
}

TEST_F(ContactImport, ExistingNamesAreFoundByTheirBytesAndKeptOrLeftOut) {
  // The server's collation calls JOSE and JOSÉ the same; they are different names.
  Fill({"ANA", Utf8ToCp1252("JOSÉ"), "PEDRO"});
  const std::vector<FileContact> contacts = {
      {1, "ANA", 0}, {2, "JOSE", 0}, {3, Utf8ToCp1252("JOSÉ"), 0}, {4, "ANA ", 0}, {5, "NEW", 0}};
  std::vector<bool> exists;
  std::string error;
  ASSERT_TRUE(FindExistingNames(ds, contacts, &exists, &error)) << error;
  EXPECT_EQ(exists, (std::vector<bool>{true, false, true, false, false}));

  ImportResult kept = ImportContacts(ds, contacts, exists, {});
  ASSERT_EQ(kept.nStatus, ImportResult::kDone);
  EXPECT_EQ(kept.nInserted, 5);
  EXPECT_EQ(kept.nFirstCode, 4) << "the first contact added";
  EXPECT_EQ(Count(), 8);

  ImportOptions skip;
  skip.lSkipExisting = true;
  ASSERT_TRUE(FindExistingNames(ds, contacts, &exists, &error));
  const ImportResult skipped = ImportContacts(ds, contacts, exists, skip);
  ASSERT_EQ(skipped.nStatus, ImportResult::kDone);
  EXPECT_EQ(skipped.nSkipped, 4) << "ANA, JOSE, JOSÉ and NEW exist now; \"ANA \" is ANA";
  EXPECT_EQ(Count(), 9);
}

TEST_F(ContactImport, CodesUpdateOnlyWhenAsked) {
  Fill({"ANA", "BRUNO"});
  const std::vector<FileContact> contacts = {{1, "ANABELA", 1}, {2, "NOVO", 77}};
  ASSERT_EQ(Import(contacts).nStatus, ImportResult::kDone);
  EXPECT_EQ(OnServer(),
            (std::vector<testing::Contact>{{1, "ANA"}, {2, "BRUNO"}, {3, "ANABELA"}, {4, "NOVO"}}));
  ImportOptions update;
  update.lUpdateByCode = true;
  const ImportResult result = Import(contacts, update);
  ASSERT_EQ(result.nStatus, ImportResult::kDone) << result.cError;
  EXPECT_EQ(result.nUpdated, 1);
  EXPECT_EQ(result.nInserted, 1);
  EXPECT_EQ(OnServer(),
            (std::vector<testing::Contact>{
                {1, "ANABELA"}, {2, "BRUNO"}, {3, "ANABELA"}, {4, "NOVO"}, {5, "NOVO"}}))
      << "a code the table lacks gets a new one";
}

TEST_F(ContactImport, ACancelOrAServerErrorLeavesNothing) {
  Fill({"KEPT"});
  std::vector<FileContact> contacts;
  for (int i = 0; i < 120000; ++i)
    contacts.push_back({i + 1, "CONTATO " + std::to_string(i), 0});

  // Cancelled after the first statement went in: it is rolled back.
  ImportOptions cancel;
  int calls = 0;
  std::int64_t writtenWhenCancelled = 0;
  cancel.bProgress = [&](std::int64_t nDone, std::int64_t nTotal) {
    EXPECT_EQ(nTotal, 120000);
    writtenWhenCancelled = nDone;
    return ++calls < 2;
  };
  const ImportResult cancelled = ImportContacts(ds, contacts, {}, cancel);
  EXPECT_EQ(cancelled.nStatus, ImportResult::kCanceled);
  EXPECT_GT(writtenWhenCancelled, 0) << "rows were written before the cancel";
  EXPECT_LT(writtenWhenCancelled, 120000);
  EXPECT_EQ(Count(), 1);

  // The server refuses a later statement (a name too long for the column, which the file
  // reader would have refused): what went in before is rolled back.
  std::vector<FileContact> spoiled = contacts;
  spoiled[110000].cName = std::string(60, 'X');
  const ImportResult failed = ImportContacts(ds, spoiled, {}, {});
  EXPECT_EQ(failed.nStatus, ImportResult::kFailed);
  EXPECT_NE(failed.cError.find("NOME"), std::string::npos) << failed.cError;
  EXPECT_EQ(Count(), 1);

  const ImportResult all = ImportContacts(ds, contacts, {}, {});
  ASSERT_EQ(all.nStatus, ImportResult::kDone) << all.cError;
  EXPECT_EQ(Count(), 120001);
}

TEST_F(ContactImport, ExportOfADataSetFollowsItsOrderAndFilter) {
  Fill({"CARLA", "ANA", "BRUNO", "ALICE"});
  TSqlTable& t = Open();
  t.GoTo(3);
  static_cast<void>(t.SetFilter("NOME LIKE 'A%' OR NOME LIKE 'C%'"));
  ASSERT_TRUE(t.Sort("NOME DESC"));
  t.GoTo(2);
  const std::int64_t recno = t.Recno();
  const std::string out = Temp("grid.csv");
  const ExportResult result = ExportDataSet(t, out, ContactFormat::kCsv, database);
  ASSERT_TRUE(result.lOk) << result.cError;
  EXPECT_EQ(Slurp(out),
            "\xEF\xBB\xBF"
            "CODIGO,NOME\r\n1,CARLA\r\n2,ANA\r\n4,ALICE\r\n");
  EXPECT_EQ(t.Recno(), recno) << "back on its record";
  std::remove(out.c_str());
}

// What an import added, code by code, is what the server holds under those codes: over
// several statements, with names left out, and with a counter that steps by more than one
// (as a cluster node's does).
TEST_F(ContactImport, TheContactsAddedAreNamedWithTheCodesTheServerGave) {
  for (const int step : {1, 3}) {
    SCOPED_TRACE("step " + std::to_string(step));
    Admin({"TRUNCATE contatos"});
    Fill({"ANA", "BIA"});
    ASSERT_TRUE(ds.Execute("SET SESSION auto_increment_increment = " + std::to_string(step)));
    std::vector<FileContact> contacts;
    contacts.push_back({1, "ANA", 0});
    // Enough long names for more than one statement.
    for (int i = 0; i < 30000; ++i)
      contacts.push_back({i + 2, "CONTATO " + std::string(30, 'X') + std::to_string(i), 0});
    ImportOptions options;
    options.lSkipExisting = true;
    const ImportResult result = Import(contacts, options);
    ASSERT_EQ(result.nStatus, ImportResult::kDone) << result.cError;
    ASSERT_EQ(result.nSkipped, 1);
    ASSERT_EQ(static_cast<long long>(result.aAdded.size()), result.nInserted);
    const Value rows = admin.QueryArray(
        "SELECT CODIGO, NOME FROM contatos WHERE CODIGO > 2 "
        "ORDER BY CODIGO");
    ASSERT_EQ(rows.Len(), result.aAdded.size());
    for (std::size_t i = 0; i < result.aAdded.size(); ++i) {
      ASSERT_EQ(result.aAdded[i].nCode, rows[i + 1][1].AsInteger()) << i;
      ASSERT_EQ(result.aAdded[i].cName, rows[i + 1][2].Text()) << i;
    }
    EXPECT_EQ(result.aAdded.front().nCode, result.nFirstCode);
    ASSERT_TRUE(ds.Execute("SET SESSION auto_increment_increment = 1"));
  }
}

TEST_F(ContactImport, AnExportOfSomeRowsFollowsTheDataSetsOrder) {
  Fill({"CARLA", "ANA", "BRUNO", "ALICE"});
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));
  t.GoTo(2);
  const std::string out = Temp("some.csv");
  const ExportResult result =
      ExportDataSetRows(t, {Value(1), Value(4), Value(99)}, out, ContactFormat::kCsv, database);
  ASSERT_TRUE(result.lOk) << result.cError;
  EXPECT_EQ(result.nWritten, 2);
  EXPECT_EQ(Slurp(out),
            "\xEF\xBB\xBF"
            "CODIGO,NOME\r\n4,ALICE\r\n1,CARLA\r\n");
  EXPECT_EQ(t.Recno(), 2);
  std::remove(out.c_str());
}

TEST_F(ContactImport, AnExportThatCannotBeWrittenLeavesTheOldFile) {
  Fill({"ANA"});
  const std::string out = Temp("keep.csv");
  { std::ofstream(out) << "old"; }
  const ExportResult cancelled =
      ExportTable(ds, out, ContactFormat::kCsv, database, [](std::int64_t) { return false; });
  EXPECT_FALSE(cancelled.lOk);
  EXPECT_EQ(Slurp(out), "old");
  const ExportResult missing =
      ExportTable(ds, "/nonexistent/dir/x.csv", ContactFormat::kCsv, database);
  EXPECT_FALSE(missing.lOk);
  EXPECT_NE(missing.cError.find("/nonexistent/dir/x.csv"), std::string::npos);
  std::remove(out.c_str());
}

}  // namespace
}  // namespace velmor
