// The SQL text of the MariaDB record store: taking a statement apart, putting the reads
// together, writing values, and the filter bar's condition. No server needed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "core/Dates.h"
#include "core/Settings.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/mariadb/MariaDBRecords.h"
#include "data/mariadb/SqlStatement.h"

namespace velmor {
namespace {

TEST(SqlStatement, TakesTheClausesApart) {
  struct Case {
    const char* statement;
    bool isTable;
    SqlStatementParts want;
  };
  auto parts = [](std::string table, std::string alias, std::string fields, std::string from,
                  std::string where = {}, std::string group = {}, std::string order = {},
                  std::string limit = {}, std::string offset = {}) {
    SqlStatementParts p;
    p.lAnalysed = true;
    p.cTable = std::move(table);
    p.cTableAlias = std::move(alias);
    p.cFields = std::move(fields);
    p.cFrom = std::move(from);
    p.cWhere = std::move(where);
    p.cGroupBy = std::move(group);
    p.cOrder = std::move(order);
    p.cLimit = std::move(limit);
    p.cOffset = std::move(offset);
    return p;
  };
  const std::vector<Case> cases = {
      // A table dataset's bare name is its own FROM.
      {"contatos", true, parts("contatos", "contatos", "", "contatos")},
      {"SELECT CODIGO, NOME FROM contatos WHERE NOME LIKE 'A%' ORDER BY NOME DESC", false,
       parts("contatos", "contatos", "CODIGO, NOME", "contatos", "NOME LIKE 'A%'", "",
             "NOME DESC")},
      // Keywords in any case; clauses keep theirs; LIMIT offset, count.
      {"select * from Contatos c where c.codigo > 3 group by c.nome order by c.nome limit 5, 10",
       false,
       parts("Contatos", "Contatos", "*", "Contatos c", "c.codigo > 3", "c.nome", "c.nome", "10",
             "5")},
      {"SELECT * FROM contatos AS c LIMIT 10 OFFSET 20", false,
       parts("contatos", "c", "*", "contatos AS c", "", "", "", "10", "20")},
      // Two tables: the first one takes the changes, whether a blank or a comma follows it.
      {"SELECT a.NOME FROM contatos AS a, outra b WHERE a.x = b.y", false,
       parts("contatos", "a", "a.NOME", "contatos AS a, outra b", "a.x = b.y")},
      {"SELECT * FROM contatos,outra", false, parts("contatos", "contatos", "*", "contatos,outra")},
      // A clause on a line of its own is still a clause.
      {"SELECT *\nFROM contatos\nWHERE CODIGO > 1", false,
       parts("contatos", "contatos", "*", "contatos", "CODIGO > 1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const SqlStatementParts got = AnalyseStatement(c.statement, c.isTable);
    EXPECT_TRUE(got.lAnalysed);
    EXPECT_EQ(got.cTable, c.want.cTable);
    EXPECT_EQ(got.cTableAlias, c.want.cTableAlias);
    EXPECT_EQ(got.cFields, c.want.cFields);
    EXPECT_EQ(got.cFrom, c.want.cFrom);
    EXPECT_EQ(got.cWhere, c.want.cWhere);
    EXPECT_EQ(got.cGroupBy, c.want.cGroupBy);
    EXPECT_EQ(got.cOrder, c.want.cOrder);
    EXPECT_EQ(got.cLimit, c.want.cLimit);
    EXPECT_EQ(got.cOffset, c.want.cOffset);
    EXPECT_TRUE(got.lReady());
  }
}

TEST(SqlStatement, StatementsItCannotRebuildAreLeftAlone) {
  // Not a SELECT: read as it stands.
  EXPECT_FALSE(AnalyseStatement("SHOW TABLES", false).lAnalysed);
  EXPECT_FALSE(AnalyseStatement("SHOW TABLES", false).lReady());
  // A SELECT without FROM has nothing to put a condition on.
  const SqlStatementParts noFrom = AnalyseStatement("SELECT NOW()", false);
  EXPECT_TRUE(noFrom.lAnalysed);
  EXPECT_FALSE(noFrom.lReady());
}

TEST(SqlStatement, LimitBecomesTheRowLimitAndIsWrittenBackWithOffset) {
  const SqlStatementParts p =
      AnalyseStatement("SELECT * FROM contatos ORDER BY CODIGO LIMIT 5, 10", false);
  ASSERT_TRUE(p.nLimit.has_value());
  EXPECT_EQ(*p.nLimit, 10);
  EXPECT_EQ(SelectText(p, "", *p.nLimit),
            "SELECT * FROM contatos ORDER BY CODIGO LIMIT 10 OFFSET 5");
  EXPECT_EQ(SelectText(p, "", 3), "SELECT * FROM contatos ORDER BY CODIGO LIMIT 3 OFFSET 5");
  // A limit that is no number stays text and is written as it was.
  const SqlStatementParts marker = AnalyseStatement("SELECT * FROM t LIMIT @n", false);
  EXPECT_EQ(marker.nLimit.value_or(-1), 0);
  EXPECT_EQ(SelectText(marker, "", 0), "SELECT * FROM t LIMIT @n");
  EXPECT_FALSE(AnalyseStatement("contatos", true).nLimit.has_value());
}

TEST(SqlStatement, ReadsJoinConditionAndFilter) {
  struct Case {
    const char* statement;
    const char* filter;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"contatos", "", "SELECT * FROM contatos"},
      {"contatos", "NOME LIKE 'M%'", "SELECT * FROM contatos WHERE NOME LIKE 'M%'"},
      {"SELECT NOME FROM contatos WHERE CODIGO > 2", "",
       "SELECT NOME FROM contatos WHERE CODIGO > 2"},
      {"SELECT NOME FROM contatos WHERE CODIGO > 2 GROUP BY NOME ORDER BY NOME", "NOME <> ''",
       "SELECT NOME FROM contatos WHERE CODIGO > 2 AND NOME <> '' GROUP BY NOME ORDER BY NOME"},
  };
  for (const Case& c : cases) {
    const SqlStatementParts p = AnalyseStatement(
        c.statement, std::string_view(c.statement).find(' ') == std::string_view::npos);
    EXPECT_EQ(SelectText(p, c.filter, 0), c.want) << c.statement;
  }
}

TEST(SqlStatement, ValuesAreWrittenAsTheServerReadsThemBack) {
  RunSettings saved = Settings();
  // The program's own number settings: fixed, five decimals. They shape displayed numbers,
  // never the numbers written into SQL.
  Settings().lFixed = true;
  Settings().nDecimals = 5;
  const std::int32_t day = DayNumber(2013, 3, 5);
  struct Case {
    Value value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {Value("O'Brien \\ 50%_"), "'O''Brien \\\\ 50%_'"},
      {Value(""), "''"},
      {Value(5), "5"},
      {Value::Integer(9007199254740993LL, 20), "9007199254740993"},
      {Value(-12), "-12"},
      {Value::Number(1.5, 10, 2), "1.5"},
      {Value::Number(1234567.123456789, 10, 2), "1234567.123456789"},
      {Value::Number(1e25, 10, 0), "1e+25"},
      {Value::Number(std::numeric_limits<double>::quiet_NaN()), "NULL"},
      {Value::Date(day), "'2013-03-05'"},
      {Value::Date(0), "'0000-00-00'"},
      {Value::DateTime(static_cast<std::int64_t>(day) * 86400000 + 3723000),
       "'2013-03-05 01:02:03'"},
      {Value::DateTime(0), "NULL"},
      {Value(true), "1"},
      {Value(false), "0"},
      {Value(), "NULL"},
      {Value::ArrayOf({Value(1)}), "NULL"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SqlValueText(c.value), c.want) << c.want;
  Settings() = saved;
}

TEST(SqlStatement, ByteColumnsAreToldFromLongTexts) {
  EXPECT_EQ(ColumnTypeOf(252, 128).cLetter, "B");
  EXPECT_EQ(ColumnTypeOf(252, 0).cLetter, "M");
  EXPECT_EQ(ColumnTypeOf(255, 0).cLetter, "U");
  EXPECT_TRUE(NewRowValueOf("U").IsNil());
  // A byte column's new-row value is no text, so it goes to the server as NULL.
  EXPECT_FALSE(NewRowValueOf("B").IsText());
  EXPECT_FALSE(NewRowValueOf("B").IsNil());
}

// --- The filter bar ----------------------------------------------------------------------------

using testing::FakeBrowse;

TEST(SqlStatement, FilterBarConditionsKeepTypedTextInsideLiterals) {
  RunSettings saved = Settings();
  SetDateFormat("dd/mm/yyyy");
  SetCentury(true);
  auto field = [](const char* name, const char* dbfName, const char* type) {
    auto f = std::make_unique<TDataField>(nullptr, 1, name);
    f->cType = type;
    f->cDbfName = dbfName;
    return f;
  };
  const auto nome = field("NOME", "NOME", "C");
  const auto codigo = field("CODIGO", "CODIGO", "N");
  const auto nascido = field("NASCIDO EM", "NASCIDOEM", "D");
  const auto ativo = field("ATIVO", "ATIVO", "L");
  struct Case {
    TDataField* field;
    const char* typed;
    const char* eval;
    const char* want;
  };
  const std::vector<Case> cases = {
      {nome.get(), "%SILVA", "", "NOME LIKE '%SILVA'"},
      {nome.get(), "MAR%", "", "NOME LIKE 'MAR%'"},
      {nome.get(), "%AN%", "", "NOME LIKE '%AN%'"},
      {nome.get(), "O'BR\\", "", R"(NOME LIKE '%O''BR\\\\%')"},
      {codigo.get(), "5", "", "CODIGO = '5'"},
      {codigo.get(), ">=3", "", "CODIGO >= '3'"},
      {codigo.get(), "<> 7", "", "CODIGO <> '7'"},
      {codigo.get(), "1 OR 1=1", "", "CODIGO = '1 OR 1=1'"},
      {codigo.get(), "<1) OR (1=1", "", "CODIGO < '1) OR (1=1'"},
      {nascido.get(), "<=05/03/2013", "", "NASCIDOEM <= '2013-03-05'"},
      {nascido.get(), "05/03/2013", "NASCIDOEM = %", "NASCIDOEM = '2013-03-05'"},
      {nascido.get(), "not a date", "", "NASCIDOEM = '0000-00-00'"},
      {ativo.get(), "s", "", "ATIVO = 1"},
      {ativo.get(), "N", "", "ATIVO = 0"},
      {nome.get(), "x' y", "UPPER(NOME) = %", "UPPER(NOME) = 'x'' y'"},
  };
  TMariaDBRecords store;
  for (const Case& c : cases) {
    FakeBrowse browse;
    browse.columns = {BrowseFilter{c.field, c.typed, c.eval}};
    EXPECT_EQ(store.GetFilterExp(&browse), c.want) << c.typed;
  }

  FakeBrowse browse;
  browse.cOrgFilter = "CODIGO > 3";
  EXPECT_EQ(store.GetFilterExp(&browse), "( CODIGO > 3)");
  browse.columns = {BrowseFilter{nome.get(), "M%", ""}, BrowseFilter{codigo.get(), "", ""},
                    BrowseFilter{ativo.get(), "1", ""}};
  EXPECT_EQ(store.GetFilterExp(&browse), "( CODIGO > 3) AND NOME LIKE 'M%' AND ATIVO = 1");
  EXPECT_EQ(store.GetFilterExp(nullptr), "");
  Settings() = saved;
}

}  // namespace
}  // namespace velmor
