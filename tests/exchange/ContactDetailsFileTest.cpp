// Contacts whole through their files: every property of an address book's vCard and every
// column of the usual CSV exports kept as details on the test server and written back on
// export; the columns of a CSV header mapped by their titles or by the user.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactImport.h"
#include "exchange/CsvColumns.h"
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

std::string Fixture(const char* cName) {
  return std::string(VELMOR_EXCHANGE_FILES "/") + cName;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Unescape(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r') continue;
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      out += n == 'n' || n == 'N' ? '\n' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string QuotedPrintable(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() + 0 &&
        std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// The properties of a vCard file, each as one comparable line: the name without its
// group, the TYPE values (sorted, lower case) or the group's X-ABLabel, the other
// parameters, the value without escapes. The card's frame (BEGIN, END, VERSION) and
// velmor's own UID are left out; FN in capitals, as the contact stores its name.
std::vector<std::string> Properties(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back() += line.substr(1);
    } else if (!line.empty()) {
      lines.push_back(line);
    }
  }
  std::map<std::string, std::string> groupLabel;
  for (const std::string& l : lines) {
    const std::size_t colon = l.find(':');
    const std::string head = Upper(l.substr(0, colon));
    if (const std::size_t dot = head.find(".X-ABLABEL"); dot != std::string::npos)
      groupLabel[head.substr(0, dot)] = Unescape(l.substr(colon + 1));
  }
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const std::size_t colon = l.find(':');
    std::string head = l.substr(0, colon);
    std::string value = l.substr(colon + 1);
    std::vector<std::string> parts;
    std::istringstream ps(head);
    for (std::string p; std::getline(ps, p, ';');)
      parts.push_back(p);
    std::string name = Upper(parts[0]);
    std::string group;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
      group = name.substr(0, dot);
      name = name.substr(dot + 1);
    }
    if (name == "BEGIN" || name == "END" || name == "VERSION" || name == "X-ABLABEL") continue;
    if (name == "UID" && value.rfind("urn:velmor:", 0) == 0) continue;
    std::vector<std::string> types;
    std::vector<std::string> others;
    bool qp = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string p = Upper(parts[i]);
      if (p == "ENCODING=QUOTED-PRINTABLE" || p == "QUOTED-PRINTABLE") {
        qp = true;
      } else if (p.rfind("CHARSET=", 0) == 0) {
      } else if (p.rfind("TYPE=", 0) == 0) {
        std::istringstream ts(p.substr(5));
        for (std::string t; std::getline(ts, t, ',');)
          types.push_back(t);
      } else if (p.find('=') == std::string::npos) {
        types.push_back(p);
      } else {
        others.push_back(p);
      }
    }
    std::sort(types.begin(), types.end());
    if (qp) value = QuotedPrintable(value);
    std::string label;
    if (!group.empty() && groupLabel.count(group) > 0) label = "label=" + groupLabel[group];
    for (const std::string& t : types)
      label += "type=" + t + ";";
    for (const std::string& o : others)
      label += o + ";";
    value = Unescape(value);
    if (name == "FN") value = QString::fromStdString(value).toUpper().toStdString();
    out.push_back(name + "|" + label + "|" + value);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class ContactDetailFiles : public ContatosTest {
 protected:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    Admin({contact::CreateDetailsTableStatement()});
    SetMessageLanguage("en");
  }

  ContactFileContents Read(const std::string& cPath,
                           const std::vector<ColumnUse>* aMapping = nullptr) {
    ContactFileContents contents;
    std::string error;
    EXPECT_TRUE(ReadContactFile(cPath, *FormatFromFileName(cPath), &contents, &error,
                                TextEncoding::kDetect, aMapping))
        << error;
    EXPECT_EQ(contents.aProblems.size(), 0u) << contents.aProblems.front().cReason;
    return contents;
  }

  ImportResult Import(const ContactFileContents& contents) {
    std::vector<bool> exists;
    std::string error;
    EXPECT_TRUE(FindExistingNames(ds, contents.aContacts, &exists, &error)) << error;
    return ImportContacts(ds, contents.aContacts, exists, {});
  }

  // What the server holds: each contact's name (UTF-8) with each of its details, sorted.
  std::vector<std::string> Stored() {
    const Value rows = admin.QueryArray("SELECT CODIGO, NOME FROM contatos ORDER BY CODIGO");
    std::vector<long long> codes;
    std::map<long long, std::string> names;
    for (const Value& row : rows.Elements()) {
      codes.push_back(row[1].AsInteger());
      names[row[1].AsInteger()] = Cp1252ToUtf8(row[2].Text());
    }
    DetailsByCode details;
    EXPECT_TRUE(ReadDetails(ds, codes, &details));
    std::vector<std::string> out;
    for (const long long code : codes) {
      out.push_back(names[code]);
      for (const contact::Detail& d : details[code])
        out.push_back(names[code] + " | " + d.cKind + " | " + d.cLabel + " | " + d.cValue);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string Temp(const char* cName) { return ::testing::TempDir() + "/" + database + cName; }
};

TEST_F(ContactDetailFiles, EveryFileComesBackWithEveryPropertyThroughBothFormats) {
  const char* files[] = {"phone_v30_details.vcf", "phone_v21_details.vcf",
                         "addressbook_v40_details.vcf", "google_contacts.csv",
                         "outlook_contacts.csv"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    Admin({"DELETE FROM contatos"});
    const ImportResult first = Import(Read(path));
    ASSERT_EQ(first.nStatus, ImportResult::kDone) << first.cError;
    EXPECT_EQ(first.nDetailsNotKept, 0);
    const std::vector<std::string> stored = Stored();
    for (ContactFormat format : {ContactFormat::kVCard, ContactFormat::kCsv}) {
      SCOPED_TRACE(format == ContactFormat::kCsv ? "as CSV" : "as vCard");
      Admin({"DELETE FROM contatos"});
      ASSERT_EQ(Import(Read(path)).nStatus, ImportResult::kDone);
      const std::string out = Temp(format == ContactFormat::kCsv ? "out.csv" : "out.vcf");
      const ExportResult exported = ExportTable(ds, out, format, database);
      ASSERT_TRUE(exported.lOk) << exported.cError;
      if (format == ContactFormat::kVCard && std::string(file).find(".vcf") != std::string::npos) {
        EXPECT_EQ(Properties(Slurp(out)), Properties(Slurp(path)));
      }
      Admin({"DELETE FROM contatos"});
      ASSERT_EQ(Import(Read(out)).nStatus, ImportResult::kDone);
      std::vector<std::string> again = Stored();
      if (format == ContactFormat::kVCard && std::string(file).find(".csv") != std::string::npos) {
        // A card needs N: the export built it from the name, and it is kept from then on.
        const auto built = std::stable_partition(
            again.begin(), again.end(),
            [](const std::string& l) { return l.find(" | N | ") == std::string::npos; });
        EXPECT_EQ(static_cast<std::size_t>(again.end() - built), 2u);
        if (std::string(file) == "google_contacts.csv") {
          EXPECT_NE(std::find(built, again.end(), "ANA MARIA RIBEIRO | N |  | RIBEIRO;ANA;MARIA;;"),
                    again.end());
          EXPECT_NE(std::find(built, again.end(), "BRUNO ZOLC | N |  | Żółć;Bruno;;;"),
                    again.end());
        }
        again.erase(built, again.end());
      }
      EXPECT_EQ(again, stored) << "read back from the export";
      std::remove(out.c_str());
    }
  }
}

TEST_F(ContactDetailFiles, PropertiesBecomeDetailsWithTheirLabels) {
  struct Case {
    const char* cFile;
    std::vector<std::string> aHeld;  // among what Stored() gives
  };
  const std::vector<Case> cases = {
      {"phone_v30_details.vcf",
       {"MARIANA SOUZA | TEL | Celular da empresa | +55 11 98888-1111",
        "MARIANA SOUZA | TEL | home,voice | (11) 3333-4444",
        "MARIANA SOUZA | EMAIL | internet,work | mariana@padaria.example",
        "MARIANA SOUZA | URL | _$!<HomePage>!$_ | https://padaria.example",
        "MARIANA SOUZA | item3.X-ABRELATEDNAMES |  | Carlos Souza",
        "MARIANA SOUZA | item3.X-ABLabel |  | _$!<Spouse>!$_",
        "MARIANA SOUZA | ADR | home | ;;Rua das Flores\\, 10;São Paulo;SP;01000-000;Brasil",
        "MARIANA SOUZA | NOTE |  | Cliente desde 2019\nPrefere mensagens",
        "MARIANA SOUZA | X-SOCIALPROFILE | type=twitter | https://social.example/mariana",
        "MARIANA SOUZA | N |  | Souza;Mariana;;;",
        "MARIANA SOUZA | UID |  | 4F1D2C3B-AAAA-BBBB-CCCC-1234567890AB",
        "LUKASZ KOWALSKI | FN |  | Łukasz Kowalski"}},
      {"phone_v21_details.vcf",
       {"JOÃO CONCEIÇÃO | TEL | cell,pref | +5511977776666",
        "JOÃO CONCEIÇÃO | N |  | Conceição;João;;;",
        "JOÃO CONCEIÇÃO | NOTE |  | Linha um\nLinha dois",
        "JOÃO CONCEIÇÃO | ADR | home | ;;Av. Paulista 1000;São Paulo;SP;01310-100;Brasil"}},
      {"addressbook_v40_details.vcf",
       {"LI XIAO LONG | FN |  | 李小龍", "LI XIAO LONG | TEL | work,voice | +852-2345-6789",
        "LI XIAO LONG | CATEGORIES |  | Amigos,Cinema"}},
      {"google_contacts.csv",
       {"ANA MARIA RIBEIRO | TEL | cell | +55 21 99999-0000",
        "ANA MARIA RIBEIRO | TEL | cell | +55 21 98888-0000",
        "ANA MARIA RIBEIRO | TEL | home | (21) 2222-3333",
        "ANA MARIA RIBEIRO | EMAIL | home | ana@example.com",
        "ANA MARIA RIBEIRO | EMAIL | work | ana.ribeiro@escola.example",
        "ANA MARIA RIBEIRO | ADR | home | ;;Rua A\\, 5;Rio de Janeiro;RJ;20000-000;Brasil",
        "ANA MARIA RIBEIRO | ORG |  | Escola Sol", "ANA MARIA RIBEIRO | TITLE |  | Professora",
        "ANA MARIA RIBEIRO | NOTE |  | Gosta de chá, não de café",
        "ANA MARIA RIBEIRO | URL | Profile | https://ana.example",
        "BRUNO ZOLC | FN |  | Bruno Żółć", "BRUNO ZOLC | TEL | work | =1+2"}},
      {"outlook_contacts.csv",
       {"JOSÉ ALMEIDA | TEL | cell | (31) 99876-5432", "JOSÉ ALMEIDA | TEL | work | (31) 3444-2000",
        "JOSÉ ALMEIDA | ADR | work | ;;Rua B\\, 200;Belo Horizonte;MG;30000-000;Brasil",
        "JOSÉ ALMEIDA | ORG |  | Empresa Ltda", "JOSÉ ALMEIDA | NOTE |  | Reunião às 10h",
        "CÉLIA MENDES | EMAIL |  | celia@example.com"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cFile);
    Admin({"DELETE FROM contatos"});
    const ContactFileContents contents = Read(Fixture(c.cFile));
    if (*FormatFromFileName(c.cFile) == ContactFormat::kCsv) {
      EXPECT_FALSE(MappingNeeded(contents.oHeader)) << "a known header is mapped by its titles";
    }
    ASSERT_EQ(Import(contents).nStatus, ImportResult::kDone);
    const std::vector<std::string> stored = Stored();
    for (const std::string& held : c.aHeld)
      EXPECT_NE(std::find(stored.begin(), stored.end(), held), stored.end())
          << held << "\nnot among:\n"
          << ::testing::PrintToString(stored);
  }
}

TEST_F(ContactDetailFiles, DetailsFollowTheirContactWhateverCodesTheServerGives) {
  // A cluster gives every node its own codes: they step by more than one.
  ASSERT_TRUE(ds.Execute("SET SESSION auto_increment_increment = 3"));
  ASSERT_TRUE(ds.Execute("SET SESSION auto_increment_offset = 2"));
  std::string cards;
  for (int i = 1; i <= 5; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pessoa " + std::to_string(i) +
             "\r\nTEL:" + std::to_string(1000 + i) + "\r\nEND:VCARD\r\n";
  const ContactFileContents contents = ReadContacts(cards, ContactFormat::kVCard);
  ASSERT_EQ(Import(contents).nStatus, ImportResult::kDone);
  const Value rows = admin.QueryArray(
      "SELECT c.NOME, d.VALOR FROM contatos c JOIN contatos_detalhes d USING (CODIGO) "
      "WHERE d.TIPO = 'TEL' ORDER BY c.CODIGO");
  ASSERT_EQ(rows.Elements().size(), 5u);
  int i = 0;
  for (const Value& row : rows.Elements()) {
    ++i;
    EXPECT_EQ(row[1].Text(), "PESSOA " + std::to_string(i));
    EXPECT_EQ(row[2].Text(), std::to_string(1000 + i));
  }
}

TEST_F(ContactDetailFiles, WithoutTheDetailsTableTheContactsAreImportedAndTheLossIsSaid) {
  Admin({"DROP TABLE contatos_detalhes"});
  const ContactFileContents contents = ReadContacts(
      "BEGIN:VCARD\r\nFN:Ana\r\nTEL:1\r\nEMAIL:a@b.c\r\nEND:VCARD\r\n", ContactFormat::kVCard);
  const ImportResult result = Import(contents);
  ASSERT_EQ(result.nStatus, ImportResult::kDone) << result.cError;
  EXPECT_EQ(result.nInserted, 1);
  EXPECT_EQ(result.nDetailsNotKept, 2);
}

TEST_F(ContactDetailFiles, AFailedDetailRollsTheContactsBackToo) {
  // A detail the server refuses (its kind longer than the column) must take the
  // contacts written before it in the same transaction with it.
  FileContact c{1, "ANA", 0, {{std::string(contact::kDetailKind.nLength + 10, 'X'), "", "v"}}};
  std::vector<bool> exists;
  const ImportResult result = ImportContacts(ds, {c}, exists, {});
  EXPECT_NE(result.nStatus, ImportResult::kDone);
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos").AsInteger(), 0);
}

// --- The columns of a CSV header -------------------------------------------------------------

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; std::getline(in, t, ',');)
    out.push_back(t);
  return out;
}

TEST(CsvColumns, TheMappingStepOpensOnlyForAHeaderNothingExplains) {
  struct Case {
    const char* cWhat;
    std::string cHeader;
    bool lGivesName;
    bool lNeeded;
  };
  const std::vector<Case> cases = {
      {"velmor's own", "CODIGO,NOME", true, false},
      {"velmor's own with details",
       "CODIGO,NOME,Telefone 1,Telefone 1 - Rótulo,E-mail 1,X-SOCIALPROFILE 1,"
       "item1.X-ABLabel 1,FN 1",
       true, false},
      {"name parts only", "First Name,Middle Name,Last Name", true, false},
      {"earlier web export",
       "Name,Given Name,Additional Name,Family Name,Yomi Name,Birthday,Notes,Group Membership,"
       "E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Organization 1 - Type,"
       "Organization 1 - Name,Organization 1 - Title,Website 1 - Type,Website 1 - Value",
       true, false},
      {"the other mail program",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,"
       "Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,"
       "Home City,Home State,Home ZipCode,Home Country,Work Address,Work City,Job Title,"
       "Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Notes",
       true, false},
      {"nothing known", "Contato,Fone", false, true},
      {"a name and a column nothing explains", "NOME,Fone", true, true},
      {"a detail without a name", "Telefone 1,E-mail 1", false, true},
      {"a phone title in capitals is no property", "NOME,PHONE", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cWhat);
    const CsvHeader h = HeaderOf(Split(c.cHeader));
    EXPECT_EQ(GivesName(h.aUses), c.lGivesName);
    EXPECT_EQ(MappingNeeded(h), c.lNeeded);
  }
  for (const char* file : {"google_contacts.csv", "outlook_contacts.csv"}) {
    SCOPED_TRACE(file);
    const ContactFileContents contents = ReadContacts(Slurp(Fixture(file)), ContactFormat::kCsv);
    EXPECT_FALSE(MappingNeeded(contents.oHeader));
  }
}

TEST(CsvColumns, EachChoiceOfTheMappingStepStandsForItself) {
  const std::vector<MappingChoice> choices = MappingChoices();
  ASSERT_EQ(choices.size(), 2 + std::size(contact::kShownKinds));
  for (std::size_t i = 0; i < choices.size(); ++i)
    EXPECT_EQ(ChoiceOf(choices[i].oUse), static_cast<int>(i)) << choices[i].cTitle;
  // A label column of a numbered export is no single choice: the step keeps it as read.
  const CsvHeader h = HeaderOf({"Phone 1 - Label", "Phone 1 - Value"});
  EXPECT_EQ(ChoiceOf(h.aUses[0]), -1);
}

TEST(CsvColumns, MapTextNamesTargetsAndColumns) {
  SetMessageLanguage("en");
  const CsvHeader h = HeaderOf({"Contato", "Fone", "Mail", "Given Name"});
  std::vector<ColumnUse> uses;
  std::string error;
  ASSERT_TRUE(ApplyMap("nome=contato, Telefone=FONE,EMAIL=Mail", h, &uses, &error)) << error;
  EXPECT_EQ(uses[0].nRole, ColumnUse::kName);
  EXPECT_EQ(uses[1].nRole, ColumnUse::kDetail);
  EXPECT_EQ(uses[1].cKind, "TEL");
  EXPECT_EQ(uses[2].cKind, "EMAIL");
  EXPECT_EQ(uses[3].nRole, ColumnUse::kIgnore) << "the name given stands alone";
  struct Bad {
    const char* cMap;
    const char* cSaid;
  };
  for (const Bad& b : std::vector<Bad>{{"Apelido=Contato", "Apelido"},
                                       {"Nome=Full Name", "Full Name"},
                                       {"Contato", "Contato"}}) {
    SCOPED_TRACE(b.cMap);
    EXPECT_FALSE(ApplyMap(b.cMap, h, &uses, &error));
    EXPECT_NE(error.find(b.cSaid), std::string::npos) << error;
  }
  SetMessageLanguage("");
}

TEST(CsvColumns, AFirstLineOfSeveralFieldsIsNeverAName) {
  // A long header nothing explains and lines of commas: no contact, no problem lines, the
  // user is asked instead.
  std::string header;
  for (int i = 0; i < 24; ++i)
    header += (i > 0 ? "," : "") + std::string("Coluna desconhecida ") + std::to_string(i);
  const std::string text = header + "\r\n,,,,,,,,,,,,,,,,,,,,,,,\r\n,,,\r\n";
  const ContactFileContents contents = ReadContacts(text, ContactFormat::kCsv);
  EXPECT_TRUE(contents.lNeedsMapping);
  EXPECT_TRUE(contents.aContacts.empty());
  EXPECT_TRUE(contents.aProblems.empty());
  EXPECT_EQ(contents.oHeader.aTitles.size(), 24u);
  // Told what the columns hold, the same file gives its contacts.
  const std::string named = "Contato,Fone\r\nAna Lima,+55 11 1234-5678\r\n";
  ContactFileContents asked = ReadContacts(named, ContactFormat::kCsv);
  ASSERT_TRUE(asked.lNeedsMapping);
  std::vector<ColumnUse> uses;
  std::string error;
  ASSERT_TRUE(ApplyMap("Nome=Contato,Telefone=Fone", asked.oHeader, &uses, &error));
  asked = ReadContacts(named, ContactFormat::kCsv, TextEncoding::kDetect, &uses);
  ASSERT_EQ(asked.aContacts.size(), 1u);
  EXPECT_EQ(asked.aContacts[0].cName, "ANA LIMA");
  EXPECT_EQ(asked.aContacts[0].aDetails,
            (std::vector<contact::Detail>{{"TEL", "", "+55 11 1234-5678"}}));
}

}  // namespace
}  // namespace velmor
