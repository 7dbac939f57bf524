// Contact files as users have them, read into the names velmor stores and the lines it
// cannot take; and what velmor writes, read back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactName.h"
#include "exchange/CsvFormat.h"
#include "exchange/VCardFormat.h"
#include "tests/support/FileContents.h"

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
       // A name Windows-1252 cannot hold is stored as its Latin letters.
       {"SILVA, JOÃO", "MARIA JOSÉ", "NGUYEN VAN", "BACKSLASH \\ 100% _X_",
        "X'); DROP TABLE CONTATOS; --"},
       {},
       {10, 11, 12, 13, 14}},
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
       "\"Quoted \"\"one\"\"\"\r\nSilva, Ana\r\nlower case\r\n",
       ContactFormat::kCsv,
       {"QUOTED \"ONE\"", "SILVA, ANA", "LOWER CASE"},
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

// What stands at a file's name, made in a folder of its own.
enum class Standing { kRegular, kSymlink, kDanglingSymlink, kFifo, kDevice, kFolder };

struct StandingCase {
  const char* cWhat;
  Standing standing;
  bool lRead;           // read as the contacts it holds (else refused)
  bool lWritten;        // replaced by the export (else refused, nothing changed)
  const char* cReason;  // a piece of the refusals
};

class NotRegularFiles : public ContactFiles {
 protected:
  void SetUp() override {
    ContactFiles::SetUp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
    target_ = folder_ + "/target.csv";
  }

  // Makes the name; the file a link points to holds kTargetBytes.
  std::string Make(Standing standing) {
    const std::string path = folder_ + "/contacts.csv";
    std::remove(path.c_str());
    ::rmdir(path.c_str());
    std::remove(target_.c_str());
    switch (standing) {
      case Standing::kRegular:
        testing::Spit(path, kTargetBytes);
        break;
      case Standing::kSymlink:
        testing::Spit(target_, kTargetBytes);
        EXPECT_EQ(::symlink(target_.c_str(), path.c_str()), 0);
        break;
      case Standing::kDanglingSymlink:
        EXPECT_EQ(::symlink(target_.c_str(), path.c_str()), 0);
        break;
      case Standing::kFifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Standing::kDevice:
        return "/dev/null";
      case Standing::kFolder:
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        break;
    }
    return path;
  }

  static constexpr std::string_view kTargetBytes = "NOME\nUNTOUCHED\n";
  QTemporaryDir dir_;
  std::string folder_;
  std::string target_;
};

TEST_F(NotRegularFiles, OnlyRegularFilesAreReadOrReplaced) {
  const std::vector<StandingCase> cases = {
      {"a regular file", Standing::kRegular, true, true, ""},
      // Reading through a link harms nothing; writing through one would overwrite
      // whatever file the link was pointed at.
      {"a symlink to a regular file", Standing::kSymlink, true, false, "symbolic link"},
      {"a dangling symlink", Standing::kDanglingSymlink, false, false, "symbolic link"},
      // Opening a FIFO for reading waits until something writes to it: never, here.
      {"a FIFO", Standing::kFifo, false, false, "named pipe (FIFO)"},
      {"a device", Standing::kDevice, false, false, "device"},
      {"a folder", Standing::kFolder, false, false, "folder"},
  };
  for (const StandingCase& c : cases) {
    SCOPED_TRACE(c.cWhat);
    const std::string path = Make(c.standing);
    ContactFileContents contents;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadContactFile(path, ContactFormat::kCsv, &contents, &error), c.lRead) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (c.lRead) {
      EXPECT_EQ(Names(contents), std::vector<std::string>{"UNTOUCHED"});
    } else {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      // A dangling link is simply missing for a reader.
      if (c.standing != Standing::kDanglingSymlink) {
        EXPECT_NE(Cp1252ToUtf8(error).find(c.cReason), std::string::npos) << error;
      }
    }

    ContactFileWriter writer(ContactFormat::kCsv, "velmor");
    error.clear();
    bool written = writer.Open(path, &error);
    if (written) {
      EXPECT_TRUE(writer.Add(7, "=1+2"));
      written = writer.Commit(&error);
    }
    EXPECT_EQ(written, c.lWritten) << error;
    struct stat st {};
    if (c.lWritten) {
      EXPECT_EQ(testing::Slurp(path),
                "\xEF\xBB\xBF"
                "CODIGO,NOME\r\n7,'=1+2\r\n");
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
    } else {
      EXPECT_NE(Cp1252ToUtf8(error).find(c.cReason), std::string::npos) << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    if (c.standing == Standing::kSymlink) {
      EXPECT_EQ(testing::Slurp(target_), std::string(kTargetBytes));
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    }
    if (c.standing == Standing::kDanglingSymlink) {
      EXPECT_NE(::lstat(target_.c_str(), &st), 0) << "the link's target was created";
    }
    if (c.standing == Standing::kFifo) {
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // Neither a refused nor a finished write leaves a file of its own behind.
    std::vector<std::string> left;
    for (const QString& name :
         QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (name != u"contacts.csv" && name != u"target.csv") left.push_back(name.toStdString());
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

TEST_F(NotRegularFiles, AReplacedFileKeepsItsPermissions) {
  const std::string path = Make(Standing::kRegular);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ContactFileWriter writer(ContactFormat::kCsv, "velmor");
  std::string error;
  ASSERT_TRUE(writer.Open(path, &error)) << error;
  ASSERT_TRUE(writer.Add(1, "ANA"));
  ASSERT_TRUE(writer.Commit(&error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777u, 0640u);
}

TEST_F(ContactFiles, NamesASpreadsheetWouldRunAreWrittenAsTextAndReadBack) {
  struct Case {
    std::string cName;  // as stored (ASCII here)
    std::string cCell;  // what is written after the code
  };
  const std::vector<Case> cases = {
      {"=1+2", "'=1+2"},
      {"+CMD|' /C CALC'!A0", "'+CMD|' /C CALC'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(1;2)", "'@SUM(1;2)"},
      {"=HYPERLINK(\"X\",\"Y\")", "\"'=HYPERLINK(\"\"X\"\",\"\"Y\"\")\""},
      {"=A,B", "\"'=A,B\""},
      // A name whose apostrophe is its own keeps it: one more is written before it.
      {"'=X", "''=X"},
      {"''-Y", "'''-Y"},
      {"'PLAIN", "'PLAIN"},
      {"A=B", "A=B"},
      {"O'BRIEN", "O'BRIEN"},
  };
  std::string text = CsvHead();
  std::int64_t code = 0;
  for (const Case& c : cases) {
    std::string line;
    AppendCsvContact(line, ++code, c.cName);
    EXPECT_EQ(line, std::to_string(code) + "," + c.cCell + "\r\n");
    text += line;
  }
  const ContactFileContents back = ReadContacts(text, ContactFormat::kCsv);
  EXPECT_EQ(Problems(back), std::vector<std::string>{});
  ASSERT_EQ(back.aContacts.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(back.aContacts[i].cName, cases[i].cName);

  // A tab or a carriage return in front is guarded the same way (such a name cannot be
  // imported: it holds a control character).
  std::string line;
  AppendCsvContact(line, 1, "\tTAB");
  EXPECT_EQ(line, "1,'\tTAB\r\n");
  line.clear();
  AppendCsvContact(line, 1, "\rCR");
  EXPECT_EQ(line, "1,\"'\rCR\"\r\n");
  // A one-column file of names written by a spreadsheet reads the same way.
  EXPECT_EQ(Names(ReadContacts("'=SUM(A1)\n'-5\n", ContactFormat::kCsv)),
            (std::vector<std::string>{"=SUM(A1)", "-5"}));
}

TEST_F(ContactFiles, AFileMixingUtf8AndWindows1252SaysWhereAndIsReadAsAsked) {
  const std::string mixed = VELMOR_EXCHANGE_FILES "/mixed_cp1252_then_utf8.csv";
  struct Case {
    const char* cWhat;
    TextEncoding encoding;
    const char* cEncoding;
    std::int64_t nUtf8Line;
    std::vector<std::string> aNames;
    std::vector<std::string> aProblems;
  };
  const std::vector<std::string> asCp1252 = {"JOSÉ RAMOS", "CONCEIÇÃO LIMA", "JOSÃ‰ ALVES",
                                             "ANA SOUZA", "Ã‚NGELA PRADO"};
  const std::vector<Case> cases = {
      // Read as before, garbled lines and all, but the caller learns of line 4.
      {"detected", TextEncoding::kDetect, "Windows-1252", 4, asCp1252, {}},
      {"as Windows-1252, as the user said", TextEncoding::kCp1252, "Windows-1252", 0, asCp1252, {}},
      {"as UTF-8: the other lines cannot be taken",
       TextEncoding::kUtf8,
       "UTF-8",
       0,
       {"JOSÉ ALVES", "ANA SOUZA", "ÂNGELA PRADO"},
       {"2: the line is not valid UTF-8", "3: the line is not valid UTF-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cWhat);
    ContactFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadContactFile(mixed, ContactFormat::kCsv, &contents, &error, c.encoding))
        << error;
    EXPECT_EQ(contents.cEncoding, c.cEncoding);
    EXPECT_EQ(contents.nUtf8Line, c.nUtf8Line);
    EXPECT_EQ(Names(contents), c.aNames);
    EXPECT_EQ(Problems(contents), c.aProblems);
  }

  // Files in one encoding are not taken for mixed ones.
  for (const char* file : {"spreadsheet_semicolon_cp1252.csv", "utf8_bom_multiline.csv",
                           "addressbook_v30_folded.vcf"}) {
    SCOPED_TRACE(file);
    ContactFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadContactFile(std::string(VELMOR_EXCHANGE_FILES "/") + file,
                                FormatFromFileName(file).value(), &contents, &error))
        << error;
    EXPECT_EQ(contents.nUtf8Line, 0);
  }

  // Cards: one in UTF-8 among Windows-1252 ones is found; read as UTF-8, the other card is
  // the one refused, while a card that names its own character set is read by it.
  const std::string cards =
      "BEGIN:VCARD\nFN:Jos\xC9\nEND:VCARD\n"
      "BEGIN:VCARD\nFN:Zo\xC3\xAB\nEND:VCARD\n"
      "BEGIN:VCARD\nFN;CHARSET=WINDOWS-1252:Andr\xE9\nEND:VCARD\n";
  EXPECT_EQ(ReadContacts(cards, ContactFormat::kVCard).nUtf8Line, 5);
  const ContactFileContents utf8 = ReadContacts(cards, ContactFormat::kVCard, TextEncoding::kUtf8);
  EXPECT_EQ(Names(utf8), (std::vector<std::string>{"ZOË", "ANDRÉ"}));
  EXPECT_EQ(Problems(utf8), std::vector<std::string>{"1: the line is not valid UTF-8"});
}

TEST_F(ContactFiles, EncodingNames) {
  EXPECT_EQ(EncodingFromName("UTF8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingFromName("utf-8"), TextEncoding::kUtf8);
  EXPECT_EQ(EncodingFromName("CP1252"), TextEncoding::kCp1252);
  EXPECT_EQ(EncodingFromName("windows-1252"), TextEncoding::kCp1252);
  EXPECT_EQ(EncodingFromName("latin1"), std::nullopt);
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

namespace velmor {
namespace {

// A name Windows-1252 cannot hold is stored by its Latin letters.
TEST(LatinTransliteration, GivesPlainLatinLettersThatANameCanHold) {
  struct Case {
    const char* written;
    const char* stored;
  };
  const Case cases[] = {
      {"Łukasz Żółć", "LUKASZ ZOLC"}, {"李小龍", "LI XIAO LONG"}, {"Ψυχή  Σοφία", "PSYCHE SOPHIA"},
      {"Владимир", "VLADIMIR"},       {"José", "JOSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string name;
    NameProblem problem;
    ASSERT_TRUE(NormaliseName(LatinTransliteration(QString::fromUtf8(c.written)), &name, &problem))
        << NameProblemText(problem);
    EXPECT_EQ(name, c.stored);
  }
}

}  // namespace
}  // namespace velmor
