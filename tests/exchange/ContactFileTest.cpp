// Contact files as users have them, read into the names velmor stores and the lines it
// cannot take; and what velmor writes, read back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "exchange/ContactFile.h"
#include "exchange/CsvFormat.h"
#include "exchange/VCardFormat.h"

namespace velmor {
namespace {

using namespace std::string_literals;

std::vector<std::string> Names(const ContactFileContents& c) {
  std::vector<std::string> out;
  for (const FileContact& f : c.aContacts)
    out.push_back(Cp1252ToUtf8(f.cName));
  return out;
}

std::vector<std::string> Problems(const ContactFileContents& c) {
  std::vector<std::string> out;
  for (const FileProblem& p : c.aProblems)
    out.push_back(std::to_string(p.nLine) + ": " + Cp1252ToUtf8(p.cReason));
  return out;
}

class ContactFiles : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageLanguage("en"); }
  void TearDown() override { SetMessageLanguage(""); }
};

struct FileCase {
  const char* cFile;
  ContactFormat format;
  const char* cEncoding;
  std::vector<std::string> aNames;  // UTF-8
  std::vector<std::string> aProblems;
  std::vector<std::int64_t> aCodes;  // when the file gives them
};

TEST_F(ContactFiles, RealFilesGiveTheNamesTheEditorWouldStore) {
  const std::vector<FileCase> cases = {
      {"spreadsheet_semicolon_cp1252.csv",
       ContactFormat::kCsv,
       "Windows-1252",
       {"JOSÉ DA SILVA", "CONCEIÇÃO ARAÚJO", "SOUZA; FILHO", "ÂNGELA MÜLLER", "PREÇO € LTDA",
        "O'BRIEN \"JR\"", "AÇÃO"},
       {},
       {1, 2, 3, 4, 5, 6, 7}},
      {"utf8_bom_multiline.csv",
       ContactFormat::kCsv,
       "UTF-8",
       {"SILVA, JOÃO", "MARIA JOSÉ", "BACKSLASH \\ 100% _X_", "X'); DROP TABLE CONTATOS; --"},
       {"5: the character U+1EC5 does not exist in Windows-1252"},
       {10, 11, 13, 14}},
      {"phone_v21_quoted_printable.vcf",
       ContactFormat::kVCard,
       "UTF-8",
       {"MARIA CONCEIÇÃO", "JOÃO GONÇALVES DE ARAÚJO NETO", "ANA PÉREZ"},
       {},
       {}},
      {"addressbook_v30_folded.vcf",
       ContactFormat::kVCard,
       "UTF-8",
       {"RICARDO ALMEIDA, CONSULTOR", "BEATRIZ FIGUEIREDO DE MAGALHÃES", "SEMI;COLON\\BACK"},
       {},
       {}},
      {"v40_n_only.vcf",
       ContactFormat::kVCard,
       "UTF-8",
       {"DR. CARLOS EDUARDO PEREIRA JR.", "ROSA HELENA LIMA"},
       {},
       {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.cFile);
    ContactFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadContactFile(std::string(VELMOR_EXCHANGE_FILES "/") + c.cFile, c.format,
                                &contents, &error))
        << error;
    EXPECT_EQ(contents.cEncoding, c.cEncoding);
    EXPECT_EQ(Names(contents), c.aNames);
    EXPECT_EQ(Problems(contents), c.aProblems);
    if (!c.aCodes.empty()) {
      std::vector<std::int64_t> codes;
      for (const FileContact& f : contents.aContacts)
        codes.push_back(f.nCode);
      EXPECT_EQ(codes, c.aCodes);
    }
  }
}

struct ProblemCase {
  const char* cWhat;
  std::string cBytes;
  ContactFormat format;
  std::vector<std::string> aNames;
  std::vector<std::string> aProblems;
};

TEST_F(ContactFiles, EachLineThatCannotBeTakenSaysWhereAndWhy) {
  const std::string fifty(50, 'A');
  const std::vector<ProblemCase> cases = {
      {"50 characters fit, 51 do not, nothing is cut",
       "NOME\n" + fifty + "\n" + fifty + "B\n  " + fifty + "  \n",
       ContactFormat::kCsv,
       {fifty, fifty},
       {"3: name of 51 characters (at most 50)"}},
      {"empty names, blank lines skipped",
       "CODIGO,NOME\n1,\n\n2,\"  \"\n3,ok\n",
       ContactFormat::kCsv,
       {"OK"},
       {"2: empty name", "4: empty name"}},
      {"control characters and NUL",
       "NOME\nA\tB\nNUL\0HERE\n\"LINE\nBREAK\"\nFINE\n"s,
       ContactFormat::kCsv,
       {"FINE"},
       {"2: control character U+0009 in the name", "3: control character U+0000 in the name",
        "4: control character U+000A in the name"}},
      {"a character Windows-1252 lacks is reported, never replaced",
       "NOME\nZO\xC3\xAB\nEMOJI \xF0\x9F\x98\x80\n",
       ContactFormat::kCsv,
       {"ZOË"},
       {"3: the character U+1F600 does not exist in Windows-1252"}},
      {"malformed quoting",
       "NOME;CODIGO\n\"A\"B;1\nOK;2\n\"OPEN;3\nREST\n",
       ContactFormat::kCsv,
       {"OK"},
       {"2: malformed line: text after the quote that closes the field",
        "4: malformed line: a quote left open to the end of the file"}},
      {"a row without the name column",
       "CODIGO,NOME\n1\n2,B\n",
       ContactFormat::kCsv,
       {"B"},
       {"2: malformed line: the NOME column is missing"}},
      {"one column of names: commas belong to the name",
       "Silva, Ana\r\n\"Quoted \"\"one\"\"\"\r\nlower case\r\n",
       ContactFormat::kCsv,
       {"SILVA, ANA", "QUOTED \"ONE\"", "LOWER CASE"},
       {}},
      {"letters whose capital Windows-1252 lacks stay as they are",
       "NOME\n\xC3\x9F\xC2\xB5 \xC3\xBF\n",
       ContactFormat::kCsv,
       {"ßµ Ÿ"},
       {}},
      {"cards: no END, a line without colon, a line outside, no name",
       "BEGIN:VCARD\nFN:One\nBEGIN:VCARD\nFN:Two\nbroken line\nEND:VCARD\nstray\n"
       "BEGIN:VCARD\nTEL:1\nEND:VCARD\nBEGIN:VCARD\nFN:Three\nEND:VCARD\nBEGIN:VCARD\nFN:Four\n",
       ContactFormat::kVCard,
       {"THREE"},
       {"1: malformed card: END:VCARD is missing", "5: malformed card: a line without \":\"",
        "7: malformed line: outside a BEGIN:VCARD card", "8: empty name",
        "14: malformed card: END:VCARD is missing"}},
      {"a very long line is measured, not kept",
       "NOME\n" + std::string(5'000'000, 'x') + "\nAFTER\n",
       ContactFormat::kCsv,
       {"AFTER"},
       {"2: name of 5000000 characters (at most 50)"}},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.cWhat);
    const ContactFileContents contents = ReadContacts(c.cBytes, c.format);
    EXPECT_EQ(Names(contents), c.aNames);
    EXPECT_EQ(Problems(contents), c.aProblems);
  }
}

TEST_F(ContactFiles, WhatIsWrittenReadsBackByteForByte) {
  // Every byte a name may hold, in names that need quoting, escaping and folding.
  std::vector<std::string> names = {"JOSÉ DA SILVA",
                                    "A,B",
                                    "SAY \"HI\"",
                                    "SEMI;COLON",
                                    "BACK\\SLASH",
                                    "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™›Ÿ",
                                    "100% _X_",
                                    "ÁÉÍÓÚÇÃÕ ÀÈÌÒÙ ÂÊÎÔÛ ÄËÏÖÜ ÅÆØÐÑÞ×÷",
                                    "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ"};
  std::string high;
  // Capitals and signs only: a small letter would come back as its capital.
  for (int b = 0xA0; b <= 0xDF; ++b)
    high += static_cast<char>(b);
  for (auto& n : names)
    n = Utf8ToCp1252(n);
  for (std::size_t i = 0; i < high.size(); i += 40)
    names.push_back(high.substr(i, 40));
  for (ContactFormat format : {ContactFormat::kCsv, ContactFormat::kVCard}) {
    std::string text = format == ContactFormat::kCsv ? CsvHead() : std::string();
    std::int64_t code = 0;
    for (const std::string& n : names) {
      if (format == ContactFormat::kCsv) {
        AppendCsvContact(text, ++code, n);
      } else {
        AppendVCardContact(text, "velmor", ++code, n);
      }
    }
    if (format == ContactFormat::kVCard) {
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 76u) << "folded at 75 bytes plus CR: " << line;
    } else {
      EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    }
    const ContactFileContents back = ReadContacts(text, format);
    EXPECT_EQ(back.cEncoding, "UTF-8");
    EXPECT_TRUE(back.aProblems.empty()) << Problems(back).front();
    ASSERT_EQ(back.aContacts.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(back.aContacts[i].cName, names[i]) << Cp1252ToUtf8(names[i]);
      EXPECT_EQ(back.aContacts[i].nCode, static_cast<std::int64_t>(i + 1));
    }
  }
}

TEST_F(ContactFiles, EncodingIsUtf8OnlyWhenTheBytesAreUtf8) {
  struct Case {
    std::string cBytes;
    bool lUtf8;
  };
  const std::vector<Case> cases = {
      {"plain", true},     {"Jos\xC3\xA9", true},      {"Jos\xE9", false},
      {"\xC0\xAF", false}, {"\xED\xA0\x80", false},    {"\xF4\x90\x80\x80", false},
      {"\xE2\x82", false}, {"\xF0\x9F\x98\x80", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUtf8(c.cBytes), c.lUtf8) << c.cBytes;
}

TEST_F(ContactFiles, FilesThatCannotBeReadAreRefusedClearly) {
  ContactFileContents contents;
  std::string error;
  EXPECT_FALSE(
      ReadContactFile("/nonexistent/contacts.csv", ContactFormat::kCsv, &contents, &error));
  EXPECT_NE(error.find("/nonexistent/contacts.csv"), std::string::npos) << error;
  EXPECT_FALSE(ReadContactFile("/tmp", ContactFormat::kCsv, &contents, &error));
  // A gigabyte (sparse: no disk is used) is refused before a byte of it is read.
  const std::string big = ::testing::TempDir() + "/big_contacts.csv";
  { std::ofstream(big).close(); }
  ASSERT_EQ(::truncate(big.c_str(), 1ll << 30), 0);
  error.clear();
  EXPECT_FALSE(ReadContactFile(big, ContactFormat::kCsv, &contents, &error));
  EXPECT_NE(Cp1252ToUtf8(error).find("1024 MB"), std::string::npos) << error;
  std::remove(big.c_str());
}

TEST_F(ContactFiles, FormatFollowsTheExtensionOrTheName) {
  EXPECT_EQ(FormatFromFileName("/a/b.CSV"), ContactFormat::kCsv);
  EXPECT_EQ(FormatFromFileName("x.vcf"), ContactFormat::kVCard);
  EXPECT_EQ(FormatFromFileName("dir.vcf/file"), std::nullopt);
  EXPECT_EQ(FormatFromName("VCARD"), ContactFormat::kVCard);
  EXPECT_EQ(FormatFromName("xml"), std::nullopt);
}

}  // namespace
}  // namespace velmor
