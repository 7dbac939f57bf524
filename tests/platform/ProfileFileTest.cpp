#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ReadOnlyDir.h"

namespace velmor {
namespace {

using namespace std::string_literals;
using testing::Slurp;
using testing::Spit;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  std::string Ini() const { return Path("velmor.INI"); }
  // What the directory holds, so that a write can be shown to leave no temporary file.
  std::vector<std::string> Names(const std::string& dir = {}) const {
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(dir.empty() ? dir_.path().toStdString() : dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether the permission bits stop us from creating a file in a directory of mode 0555.
  // They do not for root (or anyone allowed to override them).
  bool PermissionsBind() {
    const std::string probe = Path("probe");
    std::filesystem::create_directory(probe);
    ::chmod(probe.c_str(), 0555);
    const bool created = std::ofstream(probe + "/x").good();
    ::chmod(probe.c_str(), 0755);
    std::filesystem::remove_all(probe);
    return !created;
  }

  QTemporaryDir dir_;
};

TEST_F(ProfileFileTest, ReadsEntries) {
  struct Case {
    const char* what;
    std::string content;
    std::string section;
    std::string entry;
    std::string expected;
  };
  const std::string host = "[BANCO]\r\ncServidor=host\r\n";
  const std::vector<Case> cases = {
      {"plain entry", host, "BANCO", "cServidor", "host"},
      {"missing entry", host, "BANCO", "cSenha", "dflt"},
      {"missing section", host, "OUTRO", "cServidor", "dflt"},
      {"names ignore case", "[banco]\r\nCSERVIDOR=x\r\n", "BANCO", "cServidor", "x"},
      {"only ASCII letters fold", "[a\xE7\xE3o]\r\nk=1\r\n", "A\xE7\xE3O", "K", "1"},
      {"accented letters are bytes", "[a\xE7\xE3o]\r\nk=1\r\n", "A\xC7\xC3O", "k", "dflt"},
      {"blanks around names and =", "  [ BANCO ] \r\n \tcServidor \t=\t host name  \r\n", "BANCO",
       "cServidor", "host name"},
      {"LF line ends", "[BANCO]\ncBanco=velmor\ncSenha=p\n", "BANCO", "cSenha", "p"},
      {"lone CR line ends", "[BANCO]\rcBanco=velmor\rcSenha=p", "BANCO", "cSenha", "p"},
      {"no final line end", "[BANCO]\r\ncSenha=p", "BANCO", "cSenha", "p"},
      {"empty value", "[BANCO]\r\ncSenha=\r\n", "BANCO", "cSenha", ""},
      {"blank value", "[BANCO]\r\ncSenha=   \r\n", "BANCO", "cSenha", ""},
      {"double quotes", "[BANCO]\r\ncSenha=\" a b \"\r\n", "BANCO", "cSenha", " a b "},
      {"single quotes", "[BANCO]\r\ncSenha='x'\r\n", "BANCO", "cSenha", "x"},
      {"unmatched quotes kept", "[BANCO]\r\ncSenha=\"x'\r\n", "BANCO", "cSenha", "\"x'"},
      {"lone quote kept", "[BANCO]\r\ncSenha=\"\r\n", "BANCO", "cSenha", "\""},
      {"value keeps = and ;", "[BANCO]\r\ncSenha=a=b;c\r\n", "BANCO", "cSenha", "a=b;c"},
      {"first of repeated entries", "[BANCO]\r\ncSenha=1\r\ncsenha=2\r\n", "BANCO", "cSenha", "1"},
      {"entry in a repeated section",
       "[BANCO]\r\ncBanco=v\r\n[X]\r\ncSenha=no\r\n[banco]\r\ncSenha=yes\r\n", "BANCO", "cSenha",
       "yes"},
      {"entries before any section", "cSenha=orphan\r\n[BANCO]\r\ncBanco=v\r\n", "BANCO", "cSenha",
       "dflt"},
      {"entry of another section", "[A]\r\ncSenha=a\r\n[BANCO]\r\n", "BANCO", "cSenha", "dflt"},
      {"comment is no entry", "[BANCO]\r\n;cSenha=old\r\n", "BANCO", "cSenha", "dflt"},
      {"comment is no entry by its own name", "[BANCO]\r\n;cSenha=old\r\n", "BANCO", ";cSenha",
       "dflt"},
      {"line without =", "[BANCO]\r\ncSenha\r\n", "BANCO", "cSenha", "dflt"},
      {"unclosed [ line is no section", "[BANCO]\r\n[OUTRO\r\ncSenha=x\r\n", "BANCO", "cSenha",
       "x"},
      {"bytes pass unchanged", "[BANCO]\r\ncSenha=\x80\xE9\xFF\0z\r\n"s, "BANCO", "cSenha",
       "\x80\xE9\xFF\0z"s},
      {"binary garbage around",
       "\0\xFF\x01garbage\r\n[BANCO]\r\n\x80\x81=\x82\r\n==\r\n[]\r\ncSenha=no\r\n"
       "[BANCO]\r\ncSenha=ok\r\n"s,
       "BANCO", "cSenha", "ok"},
      {"empty file", "", "BANCO", "cSenha", "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(Ini(), c.content);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.entry, "dflt", 1000, Ini()), c.expected);
  }
}

TEST_F(ProfileFileTest, MissingOrUnreadableFileGivesDefault) {
  std::filesystem::create_directory(Path("adir"));
  Spit(Path("locked.INI"), "[BANCO]\r\ncSenha=x\r\n");
  ::chmod(Path("locked.INI").c_str(), 0);
  std::vector<std::string> paths = {Ini(), Path("adir"), Path("nodir/velmor.INI"), "", "/dev/null"};
  if (PermissionsBind()) paths.push_back(Path("locked.INI"));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(GetPrivateProfileString("BANCO", "cSenha", "dflt", 100, path), "dflt");
  }
  EXPECT_FALSE(std::filesystem::exists(Ini())) << "reading must not create the file";
}

TEST_F(ProfileFileTest, ValueAndDefaultAreCutToSizeLessOne) {
  Spit(Ini(), "[S]\r\nk=abcdef\r\n");
  struct Case {
    std::size_t nSize;
    std::string value;
    std::string fallback;
  };
  const std::vector<Case> cases = {
      {0, "", ""}, {1, "", ""}, {3, "ab", "xy"}, {7, "abcdef", "xyz"}, {100, "abcdef", "xyz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nSize);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "xyz", c.nSize, Ini()), c.value);
    EXPECT_EQ(GetPrivateProfileString("S", "none", "xyz", c.nSize, Ini()), c.fallback);
  }
}

TEST_F(ProfileFileTest, WritesEntries) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // nullopt: no file
    std::string section;
    std::string entry;
    std::string value;
    std::string after;
    std::string readBack;
  };
  const std::vector<Case> cases = {
      {"creates the file", std::nullopt, "BANCO", "cSistema", "velmor",
       "[BANCO]\r\ncSistema=velmor\r\n", "velmor"},
      {"replaces in place, other lines byte for byte",
       "; cabe\xE7\x61lho\r\n[BANCO]\r\ncSistema=velmor\r\n  CSENHA = old  \r\nnPorta=1\r\n\r\n"
       "[X]\r\ncSenha=x\r\n",
       "BANCO", "cSenha", "new",
       "; cabe\xE7\x61lho\r\n[BANCO]\r\ncSistema=velmor\r\n  CSENHA = new\r\nnPorta=1\r\n\r\n"
       "[X]\r\ncSenha=x\r\n",
       "new"},
      {"LF lines come back with CR LF", "[BANCO]\ncSenha=old\n;c\n", "BANCO", "cSenha", "new",
       "[BANCO]\r\ncSenha=new\r\n;c\r\n", "new"},
      {"new entry after the section's last entry", "[A]\r\nx=1\r\n\r\n;next\r\n[B]\r\ny=2\r\n", "A",
       "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n;next\r\n[B]\r\ny=2\r\n", "3"},
      {"new entry in a section without entries", "[A]\r\n\r\n[B]\r\n", "a", "z", "3",
       "[A]\r\nz=3\r\n\r\n[B]\r\n", "3"},
      {"new section at the end", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "2"},
      {"empty file", "", "B", "y", "2", "[B]\r\ny=2\r\n", "2"},
      {"entries before any section stay theirs", "k=1\r\n[S]\r\n", "S", "k", "2",
       "k=1\r\n[S]\r\nk=2\r\n", "2"},
      {"replaces where it is read", "[S]\r\na=1\r\n[T]\r\nk=0\r\n[s]\r\nk=1\r\n", "S", "k", "2",
       "[S]\r\na=1\r\n[T]\r\nk=0\r\n[s]\r\nk=2\r\n", "2"},
      {"adds to the first of repeated sections", "[S]\r\na=1\r\n[s]\r\nb=1\r\n", "S", "k", "2",
       "[S]\r\na=1\r\nk=2\r\n[s]\r\nb=1\r\n", "2"},
      {"names are written without blanks", std::nullopt, " S ", "\tk ", "v", "[S]\r\nk=v\r\n", "v"},
      {"line breaks in the value become blanks", std::nullopt, "S", "k", "x\r\ncSenha=1\n[Y]",
       "[S]\r\nk=x  cSenha=1 [Y]\r\n", "x  cSenha=1 [Y]"},
      {"bytes pass unchanged", std::nullopt, "S", "k", "\x80\0\xFF"s, "[S]\r\nk=\x80\0\xFF\r\n"s,
       "\x80\0\xFF"s},
      {"empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n", ""},
      {"value of an empty entry", "[S]\r\n  k  =  \r\n", "S", "k", "v", "[S]\r\n  k  =v\r\n", "v"},
      {"garbage lines kept", "\0\xFF\r\n=x\r\n[\r\nk\r\n"s, "S", "k", "v",
       "\0\xFF\r\n=x\r\n[\r\nk\r\n[S]\r\nk=v\r\n"s, "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Ini());
    if (c.before) Spit(Ini(), *c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.entry, c.value, Ini()));
    EXPECT_EQ(Slurp(Ini()), c.after);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.entry, "dflt", 1000, Ini()), c.readBack);
    EXPECT_EQ(Names(), std::vector<std::string>{"velmor.INI"});
  }
}

TEST_F(ProfileFileTest, ValueWithLineBreaksCannotForgeLines) {
  Spit(Ini(), "[BANCO]\r\ncUsuario=user\r\ncSenha=old\r\n");
  ASSERT_TRUE(
      WritePrivateProfileString("BANCO", "cSenha", "x\r\ncUsuario=root\r\n[OUTRO]\nk=1\r", Ini()));
  EXPECT_EQ(GetPrivateProfileString("BANCO", "cUsuario", "", 100, Ini()), "user");
  EXPECT_EQ(GetPrivateProfileString("OUTRO", "k", "none", 100, Ini()), "none");
  const std::string content = Slurp(Ini()).value_or("");
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
}

TEST_F(ProfileFileTest, RefusesNamesThatWouldCorruptTheFile) {
  const std::string before = "[S]\r\nk=1\r\n";
  const std::vector<std::pair<std::string, std::string>> names = {
      {"BAN]CO", "k"}, {"S", "a=b"},    {"", "k"},     {"S", ""},     {"  ", "k"},
      {"S", "\t"},     {"S\r\nX", "k"}, {"S", "k\nx"}, {"S", "k\rx"}, {"S", "[k"},
      {"S", ";k"},     {"S", "k\0x"s},  {"S\0"s, "k"},
  };
  for (const auto& [section, entry] : names) {
    SCOPED_TRACE(section + "|" + entry);
    std::filesystem::remove(Ini());
    EXPECT_FALSE(WritePrivateProfileString(section, entry, "v", Ini()));
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    Spit(Ini(), before);
    EXPECT_FALSE(WritePrivateProfileString(section, entry, "v", Ini()));
    EXPECT_EQ(Slurp(Ini()), before);
  }
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
}

TEST_F(ProfileFileTest, SeveralEntriesAreWrittenTogetherOrNotAtAll) {
  const std::string before = "; mine\r\n[BANCO]\r\ncBanco=velmor\r\n[OUTRO]\r\nk=1\r\n";
  const std::vector<ProfileEntry> entries = {
      {"cServidor", "db.example"}, {"CBANCO", "agenda"}, {" cSenha ", "a\r\nb"}};
  // The same bytes as one write after the other.
  Spit(Ini(), before);
  for (const ProfileEntry& e : entries)
    ASSERT_TRUE(WritePrivateProfileString("BANCO", e.first, e.second, Ini()));
  const std::optional<std::string> oneByOne = Slurp(Ini());
  Spit(Ini(), before);
  ASSERT_TRUE(WritePrivateProfileStrings("BANCO", entries, Ini()));
  EXPECT_EQ(Slurp(Ini()), oneByOne);
  EXPECT_EQ(Names(), std::vector<std::string>{"velmor.INI"});

  // One name that cannot be written: none of them is.
  Spit(Ini(), before);
  const std::vector<ProfileEntry> bad = {{"cServidor", "db.example"}, {"a=b", "x"}};
  EXPECT_FALSE(WritePrivateProfileStrings("BANCO", bad, Ini()));
  EXPECT_EQ(Slurp(Ini()), before);
  EXPECT_FALSE(WritePrivateProfileStrings("BAN]CO", entries, Ini()));
  EXPECT_EQ(Slurp(Ini()), before);
  // A file that does not exist yet is made with all of them, under one section.
  std::filesystem::remove(Ini());
  ASSERT_TRUE(WritePrivateProfileStrings("BANCO", entries, Ini()));
  EXPECT_EQ(Slurp(Ini()), "[BANCO]\r\ncServidor=db.example\r\nCBANCO=agenda\r\ncSenha=a  b\r\n");
}

TEST_F(ProfileFileTest, NewFileIsOwnerOnlyAndExistingKeepsItsMode) {
  const mode_t oldMask = ::umask(0);
  const bool created = WritePrivateProfileString("BANCO", "cSenha", "prova456", Ini());
  ::umask(oldMask);
  ASSERT_TRUE(created);
  EXPECT_EQ(ModeOf(Ini()), 0600u);

  ::chmod(Ini().c_str(), 0640);
  ASSERT_TRUE(WritePrivateProfileString("BANCO", "cSenha", "outra", Ini()));
  EXPECT_EQ(ModeOf(Ini()), 0640u);
  EXPECT_EQ(Slurp(Ini()), "[BANCO]\r\ncSenha=outra\r\n");
}

TEST_F(ProfileFileTest, ReplacesTheFileInsteadOfRewritingIt) {
  // A reader that opened the file before the write still sees the complete old content:
  // the new content went to another file that took the name.
  Spit(Ini(), "[S]\r\nk=old\r\n");
  std::ifstream before(Ini(), std::ios::binary);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "new", Ini()));
  std::ostringstream seen;
  seen << before.rdbuf();
  EXPECT_EQ(seen.str(), "[S]\r\nk=old\r\n");
  EXPECT_EQ(Slurp(Ini()), "[S]\r\nk=new\r\n");
}

TEST_F(ProfileFileTest, WritesThroughALinkToTheFile) {
  std::filesystem::create_directory(Path("real"));
  const std::string real = Path("real/velmor.INI");
  Spit(real, "[S]\r\nk=1\r\n");
  std::filesystem::create_symlink(real, Ini());
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", Ini()));
  EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
  EXPECT_EQ(Slurp(real), "[S]\r\nk=2\r\n");
  EXPECT_EQ(Names(Path("real")), std::vector<std::string>{"velmor.INI"});
}

TEST_F(ProfileFileTest, FailedWriteAnswersFalseAndLeavesNothing) {
  Spit(Path("plain"), "not a directory");
  std::filesystem::create_directory(Path("adir"));
  const std::vector<std::string> paths = {Path("plain/velmor.INI"), Path("nodir/velmor.INI"),
                                          Path("adir"), Path("adir/")};
  const std::vector<std::string> before = Names();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    bool ok = true;
    EXPECT_NO_THROW(ok = WritePrivateProfileString("BANCO", "cSenha", "x", path));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Names(), before);
  }
  EXPECT_EQ(Slurp(Path("plain")), "not a directory");
  EXPECT_TRUE(std::filesystem::is_empty(Path("adir")));
}

TEST_F(ProfileFileTest, ReadOnlyDirectoryOrFileIsLeftUntouched) {
  const std::string ro = Path("ro");
  std::filesystem::create_directory(ro);
  const std::string existing = ro + "/velmor.INI";
  const std::string content = "[BANCO]\r\ncSenha=old\r\n";
  Spit(existing, content);
  {
    testing::ReadOnlyDir locked(ro);
    ASSERT_TRUE(locked.ok()) << "could not make a read-only folder";
    EXPECT_FALSE(WritePrivateProfileString("BANCO", "cSenha", "new", existing));
    EXPECT_FALSE(WritePrivateProfileString("BANCO", "cSenha", "new", ro + "/new.INI"));
    EXPECT_EQ(Names(ro), std::vector<std::string>{"velmor.INI"});
  }
  EXPECT_EQ(Slurp(existing), content);

  // A file we may not write is not replaced behind its back, nor one we may not read
  // (permission bits on a file do not stop root).
  if (!PermissionsBind()) return;
  for (mode_t mode : {0444, 0200}) {
    SCOPED_TRACE(mode);
    ::chmod(existing.c_str(), mode);
    EXPECT_FALSE(WritePrivateProfileString("BANCO", "cSenha", "new", existing));
    ::chmod(existing.c_str(), 0600);
    EXPECT_EQ(Slurp(existing), content);
    EXPECT_EQ(Names(ro), std::vector<std::string>{"velmor.INI"});
  }
}

TEST_F(ProfileFileTest, VeryLongLinesAndValues) {
  const std::string value(3 * 1024 * 1024, 'v');
  const std::string garbage(2 * 1024 * 1024, '\x9C');
  Spit(Ini(), "[S]\r\n" + garbage + "\r\na=" + value + "\r\n");
  EXPECT_EQ(GetPrivateProfileString("S", "a", "", value.size() + 1, Ini()), value);
  EXPECT_EQ(GetPrivateProfileString("S", "a", "", 32766, Ini()), value.substr(0, 32765));

  ASSERT_TRUE(WritePrivateProfileString("S", "b", value + "w", Ini()));
  EXPECT_EQ(GetPrivateProfileString("S", "b", "", value.size() + 2, Ini()), value + "w");
  EXPECT_EQ(GetPrivateProfileString("S", "a", "", value.size() + 1, Ini()), value);
  EXPECT_EQ(Slurp(Ini())->size(), 5 + garbage.size() + 2 + 2 * (value.size() + 4) + 1);
}

}  // namespace
}  // namespace velmor
