#include "exchange/CsvColumns.h"

#include <QRegularExpression>
#include <QString>
#include <map>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/ContactTable.h"
#include "exchange/ExchangeMessages.h"

namespace velmor {

namespace {

using Role = ColumnUse::Role;

QString Key(std::string_view title) {
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))
      .simplified()
      .toUpper();
}

// A title of a fixed meaning. cGroup names the columns that make one detail together.
struct Known {
  const char* cTitle;
  Role nRole;
  const char* cKind;
  const char* cLabel;
  const char* cGroup;
  int nPart;
};

// NOTE: ADR parts: 0 post box, 1 extended, 2 street, 3 city, 4 region, 5 postal code,
// 6 country.
constexpr Known kKnown[] = {
    {"Nome", Role::kName, "", "", "", 0},
    {"Name", Role::kName, "", "", "", 0},
    {"Full Name", Role::kName, "", "", "", 0},
    {"Display Name", Role::kName, "", "", "", 0},
    {"Nome completo", Role::kName, "", "", "", 0},
    {"First Name", Role::kFirstName, "", "", "", 0},
    {"Given Name", Role::kFirstName, "", "", "", 0},
    {"Middle Name", Role::kMiddleName, "", "", "", 0},
    {"Additional Name", Role::kMiddleName, "", "", "", 0},
    {"Last Name", Role::kLastName, "", "", "", 0},
    {"Family Name", Role::kLastName, "", "", "", 0},
    {"Codigo", Role::kCode, "", "", "", 0},
    {"Código", Role::kCode, "", "", "", 0},
    {"Code", Role::kCode, "", "", "", 0},
    // One column each of the current web export.
    {"Organization Name", Role::kDetail, "ORG", "", "", 0},
    {"Organization Title", Role::kDetail, "TITLE", "", "", 0},
    {"Birthday", Role::kDetail, "BDAY", "", "", 0},
    {"Notes", Role::kDetail, "NOTE", "", "", 0},
    {"Nickname", Role::kDetail, "NICKNAME", "", "", 0},
    {"Photo", Role::kDetail, "PHOTO", "", "", 0},
    // The desktop mail program's export.
    {"E-mail Address", Role::kDetail, "EMAIL", "", "", 0},
    {"E-mail 2 Address", Role::kDetail, "EMAIL", "", "", 0},
    {"E-mail 3 Address", Role::kDetail, "EMAIL", "", "", 0},
    {"Mobile Phone", Role::kDetail, "TEL", "cell", "", 0},
    {"Home Phone", Role::kDetail, "TEL", "home", "", 0},
    {"Home Phone 2", Role::kDetail, "TEL", "home", "", 0},
    {"Business Phone", Role::kDetail, "TEL", "work", "", 0},
    {"Business Phone 2", Role::kDetail, "TEL", "work", "", 0},
    {"Company Main Phone", Role::kDetail, "TEL", "work", "", 0},
    {"Primary Phone", Role::kDetail, "TEL", "pref", "", 0},
    {"Other Phone", Role::kDetail, "TEL", "other", "", 0},
    {"Car Phone", Role::kDetail, "TEL", "car", "", 0},
    {"Pager", Role::kDetail, "TEL", "pager", "", 0},
    {"Business Fax", Role::kDetail, "TEL", "work,fax", "", 0},
    {"Home Fax", Role::kDetail, "TEL", "home,fax", "", 0},
    {"Other Fax", Role::kDetail, "TEL", "fax", "", 0},
    {"Assistant's Phone", Role::kDetail, "TEL", "assistant", "", 0},
    {"Callback", Role::kDetail, "TEL", "callback", "", 0},
    {"Radio Phone", Role::kDetail, "TEL", "radio", "", 0},
    {"ISDN", Role::kDetail, "TEL", "isdn", "", 0},
    {"Telex", Role::kDetail, "TEL", "telex", "", 0},
    {"TTY/TDD Phone", Role::kDetail, "TEL", "textphone", "", 0},
    {"Job Title", Role::kDetail, "TITLE", "", "", 0},
    {"Company", Role::kDetail, "ORG", "", "", 0},
    {"Web Page", Role::kDetail, "URL", "", "", 0},
    {"Personal Web Page", Role::kDetail, "URL", "home", "", 0},
    {"Business Street", Role::kAddressPart, "ADR", "work", "business", 2},
    {"Business Street 2", Role::kAddressPart, "ADR", "work", "business", 1},
    {"Business City", Role::kAddressPart, "ADR", "work", "business", 3},
    {"Business State", Role::kAddressPart, "ADR", "work", "business", 4},
    {"Business Postal Code", Role::kAddressPart, "ADR", "work", "business", 5},
    {"Business Country/Region", Role::kAddressPart, "ADR", "work", "business", 6},
    {"Business PO Box", Role::kAddressPart, "ADR", "work", "business", 0},
    {"Home Street", Role::kAddressPart, "ADR", "home", "home", 2},
    {"Home Street 2", Role::kAddressPart, "ADR", "home", "home", 1},
    {"Home City", Role::kAddressPart, "ADR", "home", "home", 3},
    {"Home State", Role::kAddressPart, "ADR", "home", "home", 4},
    {"Home Postal Code", Role::kAddressPart, "ADR", "home", "home", 5},
    {"Home Country/Region", Role::kAddressPart, "ADR", "home", "home", 6},
    {"Home PO Box", Role::kAddressPart, "ADR", "home", "home", 0},
    {"Other Street", Role::kAddressPart, "ADR", "other", "other", 2},
    {"Other City", Role::kAddressPart, "ADR", "other", "other", 3},
    {"Other State", Role::kAddressPart, "ADR", "other", "other", 4},
    {"Other Postal Code", Role::kAddressPart, "ADR", "other", "other", 5},
    {"Other Country/Region", Role::kAddressPart, "ADR", "other", "other", 6},
    // The other desktop mail program's export.
    {"Primary Email", Role::kDetail, "EMAIL", "", "", 0},
    {"Secondary Email", Role::kDetail, "EMAIL", "", "", 0},
    {"Work Phone", Role::kDetail, "TEL", "work", "", 0},
    {"Fax Number", Role::kDetail, "TEL", "fax", "", 0},
    {"Pager Number", Role::kDetail, "TEL", "pager", "", 0},
    {"Mobile Number", Role::kDetail, "TEL", "cell", "", 0},
    {"Home Address", Role::kAddressPart, "ADR", "home", "home", 2},
    {"Home Address 2", Role::kAddressPart, "ADR", "home", "home", 1},
    {"Home ZipCode", Role::kAddressPart, "ADR", "home", "home", 5},
    {"Home Country", Role::kAddressPart, "ADR", "home", "home", 6},
    {"Work Address", Role::kAddressPart, "ADR", "work", "work", 2},
    {"Work Address 2", Role::kAddressPart, "ADR", "work", "work", 1},
    {"Work City", Role::kAddressPart, "ADR", "work", "work", 3},
    {"Work State", Role::kAddressPart, "ADR", "work", "work", 4},
    {"Work ZipCode", Role::kAddressPart, "ADR", "work", "work", 5},
    {"Work Country", Role::kAddressPart, "ADR", "work", "work", 6},
    {"Organization", Role::kDetail, "ORG", "", "", 0},
    {"Web Page 1", Role::kDetail, "URL", "", "", 0},
    {"Web Page 2", Role::kDetail, "URL", "", "", 0},
};

// Titles these exports write that hold nothing a contact keeps (readings of the name,
// group memberships, the exporting program's own fields).
constexpr const char* kKnownIgnored[] = {"Phonetic First Name",
                                         "Phonetic Middle Name",
                                         "Phonetic Last Name",
                                         "Name Prefix",
                                         "Name Suffix",
                                         "File As",
                                         "Labels",
                                         "Group Membership",
                                         "Organization Department",
                                         "Yomi Name",
                                         "Given Name Yomi",
                                         "Additional Name Yomi",
                                         "Family Name Yomi",
                                         "Initials",
                                         "Short Name",
                                         "Maiden Name",
                                         "Gender",
                                         "Location",
                                         "Billing Information",
                                         "Directory Server",
                                         "Mileage",
                                         "Occupation",
                                         "Hobby",
                                         "Sensitivity",
                                         "Priority",
                                         "Subject",
                                         "Language",
                                         "Title",
                                         "Suffix",
                                         "Given Yomi",
                                         "Surname Yomi",
                                         "Company Yomi",
                                         "Department",
                                         "Office Location",
                                         "Manager's Name",
                                         "Assistant's Name",
                                         "Spouse",
                                         "Schools",
                                         "Anniversary",
                                         "Account",
                                         "Categories",
                                         "Government ID Number",
                                         "Internet Free Busy",
                                         "Keywords",
                                         "Organizational ID Number",
                                         "PO Box",
                                         "Private",
                                         "Profession",
                                         "Referred By",
                                         "User 1",
                                         "User 2",
                                         "User 3",
                                         "User 4",
                                         "E-mail Type",
                                         "E-mail Display Name",
                                         "E-mail 2 Type",
                                         "E-mail 2 Display Name",
                                         "E-mail 3 Type",
                                         "E-mail 3 Display Name",
                                         "Children",
                                         "Notes 2",
                                         "Screen Name",
                                         "Birth Year",
                                         "Birth Month",
                                         "Birth Day",
                                         "Custom 1",
                                         "Custom 2",
                                         "Custom 3",
                                         "Custom 4",
                                         "Home City 2",
                                         "Anniversary Year",
                                         "Anniversary Month",
                                         "Anniversary Day",
                                         "IMAddress"};

// "Phone 1 - Value": the numbered columns of the web exports.
struct Numbered {
  const char* cPrefix;
  const char* cKind;  // "" for a kind that is left out
};
constexpr Numbered kNumbered[] = {
    {"PHONE", "TEL"},        {"E-MAIL", "EMAIL"}, {"WEBSITE", "URL"}, {"ADDRESS", "ADR"},
    {"ORGANIZATION", "ORG"}, {"RELATION", ""},    {"EVENT", ""},      {"IM", ""},
    {"CUSTOM FIELD", ""},    {"EXTERNAL ID", ""}, {"JOT", ""},        {"SIP ADDRESS", ""}};

struct AddressField {
  const char* cField;
  int nPart;
};
constexpr AddressField kAddressFields[] = {
    {"PO BOX", 0}, {"EXTENDED ADDRESS", 1}, {"STREET", 2}, {"CITY", 3},
    {"REGION", 4}, {"POSTAL CODE", 5},      {"COUNTRY", 6}};

// A use found by title, with the name of its group ("" for none).
struct Found {
  ColumnUse oUse;
  std::string cGroup;
  bool lKnown{false};
};

const char* ShownKindOfTitle(const QString& key) {
  for (const contact::DetailKind& k : contact::kShownKinds)
    if (key == QString::fromUtf8(k.cTitle).toUpper()) return k.cProperty;
  return nullptr;
}

// A property name as velmor's own export titles a kept kind: "X-SOCIALPROFILE",
// "item1.X-ABLabel", "N", "PHOTO".
bool IsPropertyTitle(const QString& title) {
  static const QRegularExpression property(
      QStringLiteral("^([A-Za-z0-9-]+\\.)?([A-Z0-9-]+|[Xx]-[A-Za-z0-9-]+)$"));
  return property.match(title).hasMatch();
}

Found FoundOf(std::string_view cTitle) {
  Found f;
  const QString key = Key(cTitle);
  const QString title =
      QString::fromUtf8(cTitle.data(), static_cast<qsizetype>(cTitle.size())).simplified();
  if (key.isEmpty()) return f;
  for (const Known& k : kKnown) {
    if (key != QString::fromUtf8(k.cTitle).toUpper()) continue;
    f.oUse = {k.nRole, k.cKind, k.cLabel, 0, k.nPart, false};
    f.cGroup = k.cGroup;
    f.lKnown = true;
    return f;
  }
  for (const char* k : kKnownIgnored) {
    if (key == QString::fromUtf8(k).toUpper()) {
      f.lKnown = true;
      return f;
    }
  }
  // "<kind> <n> - <field>" of the web exports.
  static const QRegularExpression numbered(QStringLiteral("^(.+) (\\d+) - (.+)$"));
  const bool ownLabel = key.endsWith(
      QString::fromUtf8(kLabelSuffix.data(), static_cast<qsizetype>(kLabelSuffix.size()))
          .toUpper());
  if (const QRegularExpressionMatch m = numbered.match(key); m.hasMatch() && !ownLabel) {
    const QString prefix = m.captured(1);
    const QString field = m.captured(3);
    for (const Numbered& n : kNumbered) {
      if (prefix != QLatin1String(n.cPrefix)) continue;
      f.lKnown = true;
      const std::string kind = n.cKind;
      if (kind.empty()) return f;
      f.cGroup = kind + " " + m.captured(2).toStdString();
      if (field == u"TYPE" || field == u"LABEL") {
        f.oUse = {Role::kLabel, kind, "", 0, 0, false};
      } else if (field == u"VALUE" || (kind == "ADR" && field == u"FORMATTED") ||
                 (kind == "ORG" && field == u"NAME")) {
        f.oUse = {Role::kDetail, kind, "", 0, 0, false};
      } else if (kind == "ORG" && field == u"TITLE") {
        f.oUse = {Role::kDetail, "TITLE", "", 0, 0, false};
        f.cGroup += " title";
      } else if (kind == "ADR") {
        for (const AddressField& a : kAddressFields)
          if (field == QLatin1String(a.cField))
            f.oUse = {Role::kAddressPart, kind, "", 0, a.nPart, false};
      }
      return f;
    }
  }
  // velmor's own: "<title>", "<title> <n>", "<title> <n> - Rótulo", a kept kind by its
  // property name.
  static const QRegularExpression own(QStringLiteral("^(.+?)(?: (\\d+))?( - RÓTULO)?$"));
  static const QRegularExpression ownWritten(QStringLiteral("^(.+?)(?: (\\d+))?( - [Rr]ótulo)?$"));
  const QRegularExpressionMatch m = own.match(key);
  if (m.hasMatch()) {
    const bool label = !m.captured(3).isEmpty();
    std::string kind;
    if (const char* shown = ShownKindOfTitle(m.captured(1))) {
      kind = shown;
    } else if (const QRegularExpressionMatch w = ownWritten.match(title);
               w.hasMatch() && !w.captured(2).isEmpty() && IsPropertyTitle(w.captured(1))) {
      kind = w.captured(1).toStdString();
    }
    if (!kind.empty()) {
      f.lKnown = true;
      f.cGroup = "own " + kind + " " + m.captured(2).toStdString();
      f.oUse = {label ? Role::kLabel : Role::kDetail, kind, "", 0, 0, true};
      return f;
    }
  }
  return f;
}

}  // namespace

CsvHeader HeaderOf(const std::vector<std::string>& aTitles) {
  CsvHeader h;
  h.aTitles = aTitles;
  std::map<std::string, int> groups;
  for (const std::string& title : aTitles) {
    Found f = FoundOf(title);
    if (!f.cGroup.empty()) {
      const auto [it, added] = groups.emplace(f.cGroup, static_cast<int>(groups.size()) + 1);
      f.oUse.nGroup = it->second;
    }
    h.aUses.push_back(f.oUse);
    h.aUnknown.push_back(!f.lKnown && !Key(title).isEmpty());
  }
  return h;
}

bool GivesName(const std::vector<ColumnUse>& aUses) {
  for (const ColumnUse& u : aUses)
    if (u.nRole == Role::kName || u.nRole == Role::kFirstName || u.nRole == Role::kMiddleName ||
        u.nRole == Role::kLastName)
      return true;
  return false;
}

bool MappingNeeded(const CsvHeader& oHeader) {
  if (oHeader.lNamesOnly) return false;
  if (!GivesName(oHeader.aUses)) return true;
  for (const bool unknown : oHeader.aUnknown)
    if (unknown) return true;
  return false;
}

std::vector<MappingChoice> MappingChoices() {
  std::vector<MappingChoice> choices;
  choices.push_back({Cp1252ToUtf8(MsgText(msg::kMappingIgnore)), {}});
  choices.push_back({Cp1252ToUtf8(MsgText(msg::kMappingName)), {Role::kName, "", "", 0, 0, false}});
  for (const contact::DetailKind& k : contact::kShownKinds)
    choices.push_back({k.cTitle, {Role::kDetail, k.cProperty, "", 0, 0, false}});
  return choices;
}

int ChoiceOf(const ColumnUse& oUse) {
  const std::vector<MappingChoice> choices = MappingChoices();
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].oUse == oUse) return static_cast<int>(i);
  return -1;
}

bool ApplyMap(std::string_view cMap, const CsvHeader& oHeader, std::vector<ColumnUse>* aUses,
              std::string* cError) {
  *aUses = oHeader.aUses;
  aUses->resize(oHeader.aTitles.size());
  // Columns the user names take only the use given: a name column named twice is joined.
  std::vector<bool> named(oHeader.aTitles.size(), false);
  std::size_t from = 0;
  while (from <= cMap.size()) {
    const std::size_t comma = std::min(cMap.find(',', from), cMap.size());
    const std::string_view part = cMap.substr(from, comma - from);
    from = comma + 1;
    if (Key(part).isEmpty()) continue;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      *cError = MsgText(msg::kMapBadPart, {Utf8ToCp1252(part)});
      return false;
    }
    const QString target = Key(part.substr(0, eq));
    const QString column = Key(part.substr(eq + 1));
    ColumnUse use;
    bool known = target == u"IGNORAR" || target == u"IGNORE";
    if (target == u"NOME" || target == u"NAME") {
      use = {Role::kName, "", "", 0, 0, false};
      known = true;
    } else if (target == u"CÓDIGO" || target == u"CODIGO") {
      use = {Role::kCode, "", "", 0, 0, false};
      known = true;
    } else {
      for (const contact::DetailKind& k : contact::kShownKinds) {
        if (target == QString::fromUtf8(k.cTitle).toUpper() ||
            target == QLatin1String(k.cProperty)) {
          use = {Role::kDetail, k.cProperty, "", 0, 0, false};
          known = true;
        }
      }
    }
    if (!known) {
      *cError = MsgText(msg::kMapUnknownTarget, {Utf8ToCp1252(part.substr(0, eq))});
      return false;
    }
    bool found = false;
    for (std::size_t i = 0; i < oHeader.aTitles.size(); ++i) {
      if (Key(oHeader.aTitles[i]) != column) continue;
      (*aUses)[i] = use;
      named[i] = true;
      found = true;
    }
    if (!found) {
      *cError = MsgText(msg::kMapUnknownColumn, {Utf8ToCp1252(part.substr(eq + 1))});
      return false;
    }
  }
  // A name given by the user stands alone: the parts the titles gave would add to it.
  bool userName = false;
  for (std::size_t i = 0; i < aUses->size(); ++i)
    if (named[i] && (*aUses)[i].nRole == Role::kName) userName = true;
  if (userName) {
    for (std::size_t i = 0; i < aUses->size(); ++i) {
      const Role r = (*aUses)[i].nRole;
      if (!named[i] && (r == Role::kName || r == Role::kFirstName || r == Role::kMiddleName ||
                        r == Role::kLastName))
        (*aUses)[i] = {};
    }
  }
  return true;
}

}  // namespace velmor
