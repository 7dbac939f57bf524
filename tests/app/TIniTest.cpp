#include "app/TIni.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/Settings.h"
#include "tests/support/CommaLocales.h"
#include "tests/support/FileContents.h"
#include "tests/support/ReadOnlyDir.h"
#include "tests/support/StartupSettings.h"

namespace velmor {
namespace {

const std::vector<std::string> kEntries = {"cSistema", "cServidor", "cBanco",
                                           "cUsuario", "cSenha",    "nPorta"};

using testing::InEveryLocale;
using testing::Slurp;
using testing::Spit;

// The run-wide settings as start-up leaves them, and a directory of the test's own.
class TIniTest : public testing::StartupSettings {
 protected:
  void SetUp() override {
    StartupSettings::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }

  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }

  QTemporaryDir dir_;
  TIni ini_{Path("velmor.INI")};
};

TEST_F(TIniTest, MissingFileReadsEveryEntryAsEmptyText) {
  for (const std::string& entry : kEntries) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(ini_.GetEntry("BANCO", entry), Value(""));
  }
  EXPECT_FALSE(std::filesystem::exists(ini_.cFileName));
}

TEST_F(TIniTest, FileWithOnlyTheServerGivesTheOthersEmpty) {
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"as written", "[BANCO]\r\ncServidor=db.example\r\n"},
      {"other case, LF only", "[banco]\nCSERVIDOR=db.example\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(ini_.cFileName, c.content);
    for (const std::string& entry : kEntries) {
      SCOPED_TRACE(entry);
      EXPECT_EQ(ini_.GetEntry("BANCO", entry), Value(entry == "cServidor" ? "db.example" : ""));
    }
  }
}

TEST_F(TIniTest, BootstrapWritesTheWholeFileInOrder) {
  // The file's bytes are fixed: a desktop with a decimal comma changes nothing.
  InEveryLocale([&] {
    std::filesystem::remove(ini_.cFileName);
    ini_.SetEntry("BANCO", "cSistema", "velmor");
    ini_.SetEntry("BANCO", "cServidor", "localhost");
    ini_.SetEntry("BANCO", "cBanco", "velmor");
    ini_.SetEntry("BANCO", "cUsuario", "root");
    ini_.SetEntry("BANCO", "cSenha", "prova456");
    ini_.SetEntry("BANCO", "nPorta", 3306);
    EXPECT_EQ(Slurp(ini_.cFileName),
              "[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=velmor\r\n"
              "cUsuario=root\r\ncSenha=prova456\r\nnPorta=3306.00000\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini_.cFileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file holds a password";
    // The port comes back as the text that was written, not as a number.
    EXPECT_EQ(ini_.GetEntry("BANCO", "nPorta"), Value("3306.00000"));
    EXPECT_EQ(ini_.GetEntry("BANCO", "cSenha"), Value("prova456"));
  });
}

TEST_F(TIniTest, SetEntryWritesTrimmedTextInPlace) {
  const std::string before = "; velmor\r\n[BANCO]\r\ncServidor=old\r\n\r\n[OUTRO]\r\nnPorta=1\r\n";
  struct Case {
    Value value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"  novo  ", "novo"},
      {3306, "3306.00000"},
      {-1.5, "-1.50000"},
      {true, ".T."},
      {Value::Date(DayNumber(2013, 12, 25)), "25/12/2013"},
      {Value(), "NIL"},
  };
  InEveryLocale([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Spit(ini_.cFileName, before);
      ini_.SetEntry("banco", "CSERVIDOR", c.value);
      EXPECT_EQ(Slurp(ini_.cFileName),
                "; velmor\r\n[BANCO]\r\ncServidor=" + c.text + "\r\n\r\n[OUTRO]\r\nnPorta=1\r\n");
    }
  });
}

TEST_F(TIniTest, ReadIsCutToTwoLessThanTheBuffer) {
  Spit(ini_.cFileName, "[BANCO]\r\ncSenha=" + std::string(40000, 's') + "\r\n");
  const std::vector<std::pair<int, std::size_t>> cases = {{32767, 32765}, {10, 8}, {2, 0},
                                                          {1, 0},         {0, 0},  {-5, 0}};
  for (const auto& [buffer, length] : cases) {
    SCOPED_TRACE(buffer);
    ini_.nBuffer = buffer;
    const Value got = ini_.GetEntry("BANCO", "cSenha");
    EXPECT_TRUE(got.IsText());
    EXPECT_EQ(got.AsText(), std::string(length, 's'));
  }
}

TEST_F(TIniTest, FailedWriteIsSilent) {
  Spit(Path("plain"), "a regular file");
  std::filesystem::create_directory(Path("adir"));
  for (const std::string& path :
       {Path("plain/velmor.INI"), Path("nodir/velmor.INI"), Path("adir")}) {
    SCOPED_TRACE(path);
    TIni ini(path);
    EXPECT_NO_THROW(ini.SetEntry("BANCO", "cSenha", "prova456"));
    EXPECT_EQ(ini.GetEntry("BANCO", "cSenha"), Value(""));
  }
  EXPECT_EQ(Slurp(Path("plain")), "a regular file");
  EXPECT_TRUE(std::filesystem::is_empty(Path("adir")));
  EXPECT_FALSE(std::filesystem::exists(Path("nodir")));
}

TEST_F(TIniTest, FailedWriteLeavesAnExistingFileAlone) {
  const std::string ro = Path("ro");
  std::filesystem::create_directory(ro);
  TIni ini(ro + "/velmor.INI");
  const std::string content = "[BANCO]\r\ncSenha=old\r\n";
  Spit(ini.cFileName, content);
  {
    testing::ReadOnlyDir locked(ro);
    ASSERT_TRUE(locked.ok()) << "could not make a read-only folder";
    EXPECT_NO_THROW(ini.SetEntry("BANCO", "cSenha", "new"));
    EXPECT_EQ(ini.GetEntry("BANCO", "cSenha"), Value("old"));
  }
  EXPECT_EQ(Slurp(ini.cFileName), content);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ro), {}), 1);
}

TEST_F(TIniTest, LineBreaksInAValueCannotAddEntries) {
  ini_.SetEntry("BANCO", "cSenha", "x\r\ncUsuario=admin\n[OUTRO]");
  EXPECT_EQ(ini_.GetEntry("BANCO", "cUsuario"), Value(""));
  EXPECT_EQ(Slurp(ini_.cFileName), "[BANCO]\r\ncSenha=x  cUsuario=admin [OUTRO]\r\n");
}

TEST_F(TIniTest, GetEntryConvertsByTheDefaultsType) {
  const std::int32_t christmas = DayNumber(2013, 12, 25);
  struct Case {
    std::optional<std::string> stored;  // nullopt: the entry is missing
    Value xDefault;
    Value expected;
  };
  const std::vector<Case> cases = {
      // Logical: true when the upper-cased text occurs within ".T.".
      {"T", false, true},
      {".T.", false, true},
      {".t.", false, true},
      {"t", false, true},
      {".", false, true},
      {"", false, true},
      {".T", false, true},
      {".F.", true, false},
      {"F", true, false},
      {"Y", true, false},
      {"TRUE", true, false},
      {".T.x", true, false},
      {std::nullopt, false, false},
      {std::nullopt, true, true},
      // Number: the numeric value of the text.
      {"3306.00000", 0, Value::Number(3306, 0, 5)},
      {"42", 0, Value(42)},
      {"'  -7'", 0, Value(-7)},
      {"+2.5", 0, Value::Number(2.5, 0, 1)},
      {".5", 0, Value::Number(0.5, 0, 1)},
      {"-.25", 0, Value::Number(-0.25, 0, 2)},
      {"5.", 0, Value(5)},
      {"12abc", 0, Value(12)},
      {"abc", 0, Value(0)},
      {"-", 0, Value(0)},
      {"", 1.5, Value(0)},
      {"99999999999999999999", 0, Value::Number(1e20, 0, 0)},
      {std::nullopt, 7, Value::Number(7, 0, 5)},
      // Date: the text in the date format.
      {"25/12/2013", Value::Date(1), Value::Date(christmas)},
      {"25/12/13", Value::Date(1), Value::Date(christmas)},
      {"31/02/2013", Value::Date(1), Value::Date(0)},
      {"garbage", Value::Date(1), Value::Date(0)},
      {std::nullopt, Value::Date(christmas), Value::Date(christmas)},
      // Anything else: the text.
      {"x", "dflt", "x"},
      {std::nullopt, "dflt", "dflt"},
      {std::nullopt, Value(), ""},
      {"3306.00000", Value(), "3306.00000"},
  };
  InEveryLocale([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.stored.value_or("<missing>") + " / " +
                   std::string(1, c.xDefault.TypeLetter()));
      Spit(ini_.cFileName, "[S]\r\n" + (c.stored ? "k=" + *c.stored + "\r\n" : std::string()));
      const Value got = ini_.GetEntry("S", "k", c.xDefault);
      EXPECT_EQ(got.Kind(), c.expected.Kind());
      EXPECT_EQ(got, c.expected);
      EXPECT_EQ(got.Decimals(), c.expected.Decimals());
    }
  });
}

TEST_F(TIniTest, TypedReadersUseTheirDefaults) {
  EXPECT_EQ(ini_.GetString("S", "k"), Value(""));
  EXPECT_EQ(ini_.GetNumeric("S", "k"), Value(0));
  EXPECT_TRUE(ini_.GetNumeric("S", "k").IsNumber());
  EXPECT_EQ(ini_.GetDate("S", "k"), Value::Date(Today()));
  EXPECT_EQ(ini_.GetLogical("S", "k"), Value(false));

  Spit(ini_.cFileName, "[S]\r\ns=texto\r\nn=12.50\r\nd=01/03/2013\r\nl=.T.\r\n");
  EXPECT_EQ(ini_.GetString("S", "s"), Value("texto"));
  EXPECT_EQ(ini_.GetNumeric("S", "n"), Value::Number(12.5, 0, 2));
  EXPECT_EQ(ini_.GetDate("S", "d"), Value::Date(DayNumber(2013, 3, 1)));
  EXPECT_EQ(ini_.GetLogical("S", "l"), Value(true));
}

}  // namespace
}  // namespace velmor
