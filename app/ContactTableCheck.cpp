#include "app/ContactTableCheck.h"

#include "core/Cp1252.h"
#include "core/Quit.h"
#include "core/TextHelpers.h"
#include "data/dataset/ContactTable.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "errors/ErrorSys.h"

namespace velmor {

namespace {

// The server's answers for a table that is not there (the second in information_schema).
constexpr long long kNoSuchTable = 1146;
constexpr long long kUnknownTable = 1109;

// The type's name without its width or attributes: "int(10) unsigned" gives "int".
std::string TypeName(const std::string& cType) {
  std::string name = LowerAscii(cType);
  const std::size_t end = name.find_first_of("( ");
  return end == std::string::npos ? name : name.substr(0, end);
}

bool IsIntegerType(const std::string& cType) {
  const std::string name = TypeName(cType);
  return name == "tinyint" || name == "smallint" || name == "mediumint" || name == "int" ||
         name == "integer" || name == "bigint";
}

bool IsCharacterType(const std::string& cType) {
  const std::string name = TypeName(cType);
  return name == "char" || name == "varchar";
}

}  // namespace

std::optional<TableMisfit> ContactTableMisfit(TMariaDBDataSource& ds, const std::string& cSchema) {
  // NOTE: the server resolves the name exactly as it will when the table is opened, so a
  // table found here is the one the window works on, whatever the server's case rules.
  std::string sql = std::string("SHOW COLUMNS FROM `") + contact::kTable + "`";
  if (!cSchema.empty()) sql += " IN `" + cSchema + "`";
  Value rows = Value::NewArray();
  if (!ds.Execute(sql, {}, &rows)) {
    if (ds.nLastError != kNoSuchTable && ds.nLastError != kUnknownTable) return std::nullopt;
    return TableMisfit{tablecode::kNoTable, Utf8ToCp1252("A tabela de contatos não existe"),
                       Value::NewArray()};
  }
  TableMisfit misfit{0, {}, Value::NewArray()};
  std::string codigo, nome;
  bool hasCodigo = false, hasNome = false;
  for (const Value& row : rows.Items()) {
    const std::string name(row[1].AsText());
    const std::string type(row[2].AsText());
    misfit.aColumns.Append(Value(name + " " + type));
    if (LowerAscii(name) == contact::kCode.cField) {
      hasCodigo = true;
      codigo = type;
    } else if (LowerAscii(name) == contact::kName.cField) {
      hasNome = true;
      nome = type;
    }
  }
  const auto fail = [&](int nCode, const std::string& cText) {
    misfit.nCode = nCode;
    misfit.cDescription = Utf8ToCp1252(cText);
    return misfit;
  };
  const std::string codeColumn = contact::kCode.cName;
  const std::string nameColumn = contact::kName.cName;
  if (!hasCodigo)
    return fail(tablecode::kNoColumn, "A tabela de contatos não tem a coluna " + codeColumn);
  if (!hasNome)
    return fail(tablecode::kNoColumn, "A tabela de contatos não tem a coluna " + nameColumn);
  if (!IsIntegerType(codigo))
    return fail(tablecode::kWrongType,
                "A coluna " + codeColumn + " não é de números inteiros (" + codigo + ")");
  if (!IsCharacterType(nome))
    return fail(tablecode::kWrongType,
                "A coluna " + nameColumn + " não é de caracteres (" + nome + ")");
  return std::nullopt;
}

bool CheckContactTable(TMariaDBDataSource& ds, const std::function<void()>& fnFits) {
  const bool display = ds.lDisplayErrors;
  ds.lDisplayErrors = false;
  std::optional<TableMisfit> misfit;
  const bool connected = ds.Connect();
  if (connected) misfit = ContactTableMisfit(ds);
  ds.lDisplayErrors = display;
  // NOTE: what else the start-up asks of the server goes out here, before the window's
  // read: a statement sent while the contacts arrive would first wait for all of them.
  const bool ran = connected && !misfit && ds.lConnected();
  if (ran && fnFits) fnFits();
  ds.Disconnect();
  if (!misfit) return ran;

  TError e;
  e.SubSystem = Value("VELMOR");
  e.SubCode = Value(static_cast<long long>(misfit->nCode));
  e.Severity = severity::kError;
  e.Description = Value(misfit->cDescription);
  e.Operation = ds.cDatabase() + "." + contact::kTable;
  e.Args = misfit->aColumns;
  static_cast<void>(RaiseError(e));
  // The handler let the program go on (only a handler of its own does): still nothing
  // may work on that table.
  SetErrorLevel(1);
  QUIT();
}

}  // namespace velmor
