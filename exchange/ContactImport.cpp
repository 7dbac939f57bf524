#include "exchange/ContactImport.h"

#include <functional>
#include <string_view>
#include <unordered_set>

#include "core/Messages.h"
#include "core/Value.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/SqlText.h"
#include "exchange/ExchangeMessages.h"

namespace velmor {

namespace {

// Statements stay well below the server's smallest usual packet limit (1 MiB on old
// servers, 16 MiB today) while carrying thousands of rows each.
constexpr std::size_t kStatementBytes = 768 * 1024;
// Names asked for at a time when looking for the stored ones.
constexpr std::size_t kLookupBatch = 1000;

std::string ServerReason(TDataSource& oDS) {
  std::string reason = oDS.LastError();
  return MsgText(msg::kServerFailed, {reason});
}

// The codes of aCodes that are stored.
bool StoredCodes(TDataSource& oDS, const std::vector<std::int64_t>& aCodes,
                 std::unordered_set<std::int64_t>* stored, std::string* cError) {
  for (std::size_t from = 0; from < aCodes.size(); from += kLookupBatch) {
    const std::string code = contact::kCode.cName;
    std::string sql = "SELECT " + code + " FROM " + contact::kTable + " WHERE " + code + " IN (";
    const std::size_t to = std::min(aCodes.size(), from + kLookupBatch);
    for (std::size_t i = from; i < to; ++i) {
      if (i > from) sql += ',';
      sql += std::to_string(aCodes[i]);
    }
    sql += ')';
    Value rows;
    if (!oDS.Execute(sql, {}, &rows)) {
      *cError = ServerReason(oDS);
      return false;
    }
    for (const Value& row : rows.Elements())
      stored->insert(row[1].AsInteger());
  }
  return true;
}

void Rollback(TDataSource& oDS) {
  static_cast<void>(oDS.Execute("ROLLBACK"));
}

// The contacts to write: those whose code is stored are updated (with lUpdateByCode), those
// whose name is stored are skipped (with lSkipExisting), every other one is inserted.
struct ImportPlan {
  std::vector<const FileContact*> inserts;
  std::vector<const FileContact*> updates;
  std::int64_t nSkipped{0};
};

bool PlanImport(TDataSource& oDS, const std::vector<FileContact>& aContacts,
                const std::vector<bool>& aExists, const ImportOptions& options, ImportPlan* plan,
                std::string* cError) {
  std::unordered_set<std::int64_t> storedCodes;
  if (options.lUpdateByCode) {
    std::vector<std::int64_t> codes;
    for (const FileContact& c : aContacts)
      if (c.nCode > 0) codes.push_back(c.nCode);
    if (!StoredCodes(oDS, codes, &storedCodes, cError)) return false;
  }
  for (std::size_t i = 0; i < aContacts.size(); ++i) {
    const FileContact& c = aContacts[i];
    if (options.lUpdateByCode && c.nCode > 0 && storedCodes.count(c.nCode) > 0) {
      plan->updates.push_back(&c);
    } else if (options.lSkipExisting && i < aExists.size() && aExists[i]) {
      ++plan->nSkipped;
    } else {
      plan->inserts.push_back(&c);
    }
  }
  return true;
}

// One statement for the rows from *nNext on, as many as fit in kStatementBytes (at least
// one); *nNext moves past them. lUpdate writes the codes too and replaces a stored name;
// the data source words the statement ("" when it cannot replace).
std::string BatchStatement(const TDataSource& oDS, const std::vector<const FileContact*>& rows,
                           bool lUpdate, std::size_t* nNext) {
  std::string sql;
  std::size_t& i = *nNext;
  const std::size_t first = i;
  while (i < rows.size() && (i == first || sql.size() < kStatementBytes)) {
    if (i > first) sql += ',';
    sql += '(';
    if (lUpdate) {
      sql += std::to_string(rows[i]->nCode);
      sql += ',';
    }
    sql += SqlTextLiteral(rows[i]->cName);
    sql += ')';
    ++i;
  }
  const std::string code = contact::kCode.cName;
  const std::string name = contact::kName.cName;
  if (!lUpdate) return oDS.InsertRowsText(contact::kTable, {name}, sql);
  // A stored code keeps its row and takes the file's name.
  return oDS.InsertRowsText(contact::kTable, {code, name}, sql, {name});
}

// The details of the contacts written, after them: multi-row INSERTs of kStatementBytes.
// An updated contact that brings details has its stored ones replaced; one that brings
// none keeps them.
bool WriteImportedDetails(TDataSource& oDS, const ImportPlan& plan,
                          const std::vector<std::int64_t>& codes,
                          const std::function<bool()>& proceed, ImportResult* result) {
  auto failed = [&] {
    result->cError = ServerReason(oDS);
    Rollback(oDS);
    return false;
  };
  std::string replaced;
  for (const FileContact* c : plan.updates) {
    if (c->aDetails.empty()) continue;
    if (!replaced.empty()) replaced += ',';
    replaced += std::to_string(c->nCode);
    if (replaced.size() > kStatementBytes / 2) {
      if (!oDS.Execute(std::string("DELETE FROM ") + contact::kDetailsTable + " WHERE " +
                       contact::kDetailCode.cName + " IN (" + replaced + ")"))
        return failed();
      replaced.clear();
    }
  }
  if (!replaced.empty() &&
      !oDS.Execute(std::string("DELETE FROM ") + contact::kDetailsTable + " WHERE " +
                   contact::kDetailCode.cName + " IN (" + replaced + ")"))
    return failed();
  const std::vector<std::string> columns = DetailColumnNames();
  std::string rows;
  auto flush = [&] {
    if (rows.empty()) return true;
    const bool ok = oDS.Execute(oDS.InsertRowsText(contact::kDetailsTable, columns, rows),
                                std::string("INSERT INTO ") + contact::kDetailsTable);
    rows.clear();
    if (!ok) return failed();
    if (!proceed()) {
      Rollback(oDS);
      result->nStatus = ImportResult::kCanceled;
      return false;
    }
    return true;
  };
  auto add = [&](const FileContact& c, std::int64_t code) {
    for (std::size_t i = 0; i < c.aDetails.size(); ++i) {
      if (!rows.empty()) rows += ',';
      rows += DetailRowText(oDS, code, static_cast<int>(i) + 1, c.aDetails[i]);
      if (rows.size() >= kStatementBytes && !flush()) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < plan.inserts.size(); ++i)
    if (!add(*plan.inserts[i], codes[i])) return false;
  for (const FileContact* c : plan.updates)
    if (!add(*c, c->nCode)) return false;
  return flush();
}

}  // namespace

bool FindExistingNames(TDataSource& oDS, const std::vector<FileContact>& aContacts,
                       std::vector<bool>* aExists, std::string* cError) {
  aExists->assign(aContacts.size(), false);
  // NOTE: the server compares names without regard to case and accents and ignores
  // trailing blanks; it only narrows the candidates, and the bytes decide.
  std::unordered_set<std::string> stored;
  for (std::size_t from = 0; from < aContacts.size(); from += kLookupBatch) {
    const std::size_t to = std::min(aContacts.size(), from + kLookupBatch);
    const std::string name = contact::kName.cName;
    std::string sql = "SELECT " + name + " FROM " + contact::kTable + " WHERE " + name + " IN (";
    for (std::size_t i = from; i < to; ++i) {
      if (i > from) sql += ',';
      sql += SqlTextLiteral(aContacts[i].cName);
    }
    sql += ')';
    Value rows;
    if (!oDS.Execute(sql, {}, &rows)) {
      *cError = ServerReason(oDS);
      return false;
    }
    for (const Value& row : rows.Elements())
      if (row[1].IsText()) stored.insert(row[1].Text());
  }
  for (std::size_t i = 0; i < aContacts.size(); ++i)
    (*aExists)[i] = stored.count(aContacts[i].cName) > 0;
  return true;
}

ImportResult ImportContacts(TDataSource& oDS, const std::vector<FileContact>& aContacts,
                            const std::vector<bool>& aExists, const ImportOptions& options) {
  ImportResult result;
  ImportPlan plan;
  if (!PlanImport(oDS, aContacts, aExists, options, &plan, &result.cError)) return result;
  result.nSkipped = plan.nSkipped;
  // Details go into their own table; without it (a user who may not create it) the
  // contacts are still imported and the answer says how many details were not kept.
  std::int64_t detailCount = 0;
  for (const auto* rows : {&plan.inserts, &plan.updates})
    for (const FileContact* c : *rows)
      detailCount += static_cast<std::int64_t>(c->aDetails.size());
  const bool details = detailCount > 0 && oDS.HasTable(contact::kDetailsTable);
  if (!details) result.nDetailsNotKept = detailCount;
  const std::int64_t total = static_cast<std::int64_t>(plan.inserts.size() + plan.updates.size());
  std::int64_t done = 0;
  auto proceed = [&] { return !options.bProgress || options.bProgress(done, total); };
  if (!proceed()) {
    result.nStatus = ImportResult::kCanceled;
    return result;
  }
  // NOTE: asked before the transaction: the codes of each statement follow from its first
  // code only when the counter gives a statement's codes in one run.
  const std::int64_t step = plan.inserts.empty() ? 0 : oDS.InsertKeyStep();
  if (!oDS.Execute("START TRANSACTION")) {
    result.cError = ServerReason(oDS);
    return result;
  }
  // NOTE: the first failure ends the import: a statement after a lost connection would
  // run on a new connection outside the transaction.
  // The codes the contacts got, by the server's own answer for each row: on a cluster
  // (auto_increment_increment above 1, or codes given out interleaved) the codes of one
  // statement need not follow each other from LAST_INSERT_ID.
  std::vector<std::int64_t> codes;
  codes.reserve(plan.inserts.size());
  auto run = [&](const std::vector<const FileContact*>& rows, bool lUpdate) -> bool {
    std::size_t next = 0;
    while (next < rows.size()) {
      const std::size_t first = next;
      std::string sql = BatchStatement(oDS, rows, lUpdate, &next);
      const std::string returned =
          details && !lUpdate ? oDS.ReturnedText(contact::kCode.cName) : std::string();
      const bool returning = !returned.empty();
      sql += returned;
      Value answer;
      if (!oDS.Execute(
              sql,
              lUpdate ? "INSERT INTO contatos, replacing stored codes" : "INSERT INTO contatos",
              returning ? &answer : nullptr)) {
        result.cError = ServerReason(oDS);
        Rollback(oDS);
        return false;
      }
      if (!lUpdate) {
        // Each added contact's code: the server's own answer, exact whatever its counter
        // does, or else what the counter's step gives.
        if (returning) {
          for (const Value& row : answer.Elements())
            codes.push_back(row[1].AsInteger());
        } else if (step > 0) {
          const std::int64_t code = oDS.LastInsertId();
          for (std::size_t i = first; i < next; ++i)
            codes.push_back(code + static_cast<std::int64_t>(i - first) * step);
        }
        const bool known = codes.size() == next;
        // Details need each new contact's code: without one the import must not go on.
        if (!known && (returning || details)) {
          result.cError = ServerReason(oDS);
          Rollback(oDS);
          return false;
        }
        if (first == 0) result.nFirstCode = returning ? codes.front() : oDS.LastInsertId();
        if (known) {
          for (std::size_t i = first; i < next; ++i)
            result.aAdded.push_back({codes[i], rows[i]->cName});
        }
      }
      done += static_cast<std::int64_t>(next - first);
      if (!proceed()) {
        Rollback(oDS);
        result.nStatus = ImportResult::kCanceled;
        return false;
      }
    }
    return true;
  };
  if (!run(plan.inserts, false) || !run(plan.updates, true) ||
      (details && !WriteImportedDetails(oDS, plan, codes, proceed, &result))) {
    result.nFirstCode = 0;
    result.aAdded.clear();
    return result;
  }
  if (!oDS.Execute("COMMIT")) {
    result.nFirstCode = 0;
    result.aAdded.clear();
    if (oDS.LastOutcome().eKind == Outcome::kAnswerLost) {
      // NOTE: the server may have committed: saying "nothing imported" could be untrue, and
      // a rollback now would run on another connection, outside the transaction.
      result.nStatus = ImportResult::kAnswerLost;
      result.cError = MsgText(msg::kCommitAnswerLost, {oDS.LastOutcome().Text()});
      return result;
    }
    result.cError = ServerReason(oDS);
    Rollback(oDS);
    return result;
  }
  result.nStatus = ImportResult::kDone;
  result.nInserted = static_cast<std::int64_t>(plan.inserts.size());
  result.nUpdated = static_cast<std::int64_t>(plan.updates.size());
  return result;
}

}  // namespace velmor
