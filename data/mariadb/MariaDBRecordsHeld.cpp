#include "data/mariadb/MariaDBRecords.h"

// What the rows held answer without reading them again: a sort in an order the client
// compares exactly as the server does, a locate of a condition it evaluates as the server
// does, and the first match in the order held asked of the server with LIMIT 1.

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>
#include <utility>

#include "core/Platform.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/ByteCollation.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/MariaDBRecordsText.h"
#include "data/mariadb/SqlStatement.h"

namespace velmor {

using sqlrecords::BareTable;
using sqlrecords::SameName;

namespace {

// NOTE: the server sorts a text by no more than its max_sort_length (1024 bytes unless
// changed); a column that may hold longer texts is left to it.
constexpr unsigned long kLongestSortedText = 1024;

// Keys that lie this close together are looked up in an array instead of a hash.
constexpr std::size_t kDenseKeysPerRow = 4;

std::string_view Blankless(std::string_view t) {
  while (!t.empty() && t.front() == ' ')
    t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ')
    t.remove_suffix(1);
  return t;
}

bool NameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '`' || c == '.';
}

bool WholeNumberType(int nType) {
  switch (nType) {
    case columntype::kTiny:
    case columntype::kShort:
    case columntype::kLong:
    case columntype::kInt24:
    case columntype::kLongLong:
    case columntype::kYear:
      return true;
    default:
      return false;
  }
}

bool TextType(int nType) {
  return nType == columntype::kString || nType == columntype::kVarString ||
         nType == columntype::kVarChar;
}

// A cell's text and whether it has one.
struct HeldText {
  bool present{false};
  std::string_view text;
};

}  // namespace

// --- Columns the client compares -----------------------------------------------------------

std::optional<std::size_t> TMariaDBRecords::HeldColumn(std::string_view cName) const {
  std::string name;
  for (char c : cName)
    if (c != '`') name += c;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string_view table = std::string_view(name).substr(0, dot);
    if (!SameName(table, BareTable(cTable)) && !SameName(table, cTableAlias)) return std::nullopt;
    name.erase(0, dot + 1);
  }
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (!SameName(columns_[i].cName, name)) continue;
    if (found) return std::nullopt;  // the server would find the name ambiguous
    found = i;
  }
  return found;
}

bool TMariaDBRecords::ClientComparable(std::size_t nColumn,
                                       std::shared_ptr<const ByteCollation>& oCollation,
                                       bool& lNumber) {
  oCollation.reset();
  lNumber = false;
  TMariaDBDataSource* ds = Source();
  // NOTE: only the columns of the table read as they are (SELECT *): a name in an order or
  // a condition then means the same column to the server as to the rows held.
  if (ds == nullptr || nColumn >= columns_.size() || cTable.empty() ||
      !(cFields.empty() || Blankless(cFields) == "*")) {
    return false;
  }
  const ColumnInfo& c = columns_[nColumn];
  if (!SameName(c.cOrgTable, BareTable(cTable))) return false;
  const PackedRows::Kind kind = rows_.KindOf(nColumn);
  if (WholeNumberType(c.nType)) {
    lNumber = kind == PackedRows::Kind::Integer32 || kind == PackedRows::Kind::Integer64;
    return lNumber;
  }
  if (!TextType(c.nType) || c.nLength > kLongestSortedText || kind != PackedRows::Kind::Text)
    return false;
  if (!collationsAsked_) {
    collationsAsked_ = true;
    columnCollations_.assign(columns_.size(), std::string());
    for (const auto& [field, collation] : tableCollations_) {
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (SameName(columns_[i].cName, field)) columnCollations_[i] = collation;
      }
    }
  }
  if (columnCollations_[nColumn].empty()) return false;
  oCollation = ds->CollationOf(columnCollations_[nColumn]);
  return oCollation != nullptr;
}

std::optional<std::vector<TMariaDBRecords::HeldTerm>> TMariaDBRecords::HeldTerms(
    std::string_view cExpr) {
  if (!IntegerKey()) return std::nullopt;
  std::vector<HeldTerm> terms;
  std::string_view rest = cExpr;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = Blankless(rest.substr(0, comma));
    const std::size_t blank = piece.find(' ');
    const std::string_view name = piece.substr(0, blank);
    const std::string_view direction =
        blank == std::string_view::npos ? std::string_view() : Blankless(piece.substr(blank));
    if (name.empty() || !std::all_of(name.begin(), name.end(), NameByte)) return std::nullopt;
    HeldTerm term;
    if (SameName(direction, "DESC")) {
      term.descending = true;
    } else if (!direction.empty() && !SameName(direction, "ASC")) {
      return std::nullopt;
    }
    const std::optional<std::size_t> column = HeldColumn(name);
    bool number = false;
    if (!column || !ClientComparable(*column, term.collation, number)) return std::nullopt;
    term.column = *column;
    terms.push_back(std::move(term));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return terms;
}

int TMariaDBRecords::CompareHeld(const std::vector<HeldTerm>& aTerms, std::size_t a,
                                 std::size_t b) const {
  for (const HeldTerm& t : aTerms) {
    int order = 0;
    if (t.collation) {
      std::string_view x, y;
      const bool hasX = rows_.TextAt(a, t.column, x);
      const bool hasY = rows_.TextAt(b, t.column, y);
      // No value comes before every value, as the server sorts it.
      order = hasX && hasY ? t.collation->Compare(x, y) : static_cast<int>(hasX) - hasY;
    } else {
      std::int64_t x = 0, y = 0;
      const bool hasX = rows_.IntegerAt(a, t.column, x);
      const bool hasY = rows_.IntegerAt(b, t.column, y);
      order = hasX && hasY ? (x > y) - (x < y) : static_cast<int>(hasX) - hasY;
    }
    if (order != 0) return (order < 0) != t.descending ? -1 : 1;
  }
  const auto key = static_cast<std::size_t>(pkFields_.front()) - 1;
  std::int64_t x = LLONG_MIN, y = LLONG_MIN;
  static_cast<void>(rows_.IntegerAt(a, key, x));
  static_cast<void>(rows_.IntegerAt(b, key, y));
  return (x > y) - (x < y);
}

// --- Sorting the rows held -------------------------------------------------------------------

bool TMariaDBRecords::ServerAccepts(TMariaDBDataSource& ds, std::string_view cCondition,
                                    std::string_view cOrder) {
  std::string sql = "SELECT 1 FROM " + cFrom;
  const std::string where = WhereText(Parts(), cFilter);
  if (!cCondition.empty()) {
    sql.append(" WHERE ( ");
    if (!where.empty()) sql.append(std::string_view(where).substr(7)).append(" ) AND ( ");
    sql.append(cCondition).append(" )");
  } else {
    sql.append(where);
  }
  if (!cOrder.empty()) sql.append(" ORDER BY ").append(cOrder);
  // NOTE: LIMIT 0 has the server check the statement and read nothing.
  sql.append(" LIMIT 0");
  if (CHECKSQLINJECTION(sql)) return false;
  const bool accepted = ds.Execute(sql, {}, nullptr);
  Sent(ds);
  return accepted;
}

TMariaDBRecords::HeldSort TMariaDBRecords::SortHeld(std::string_view cExpr) {
  if (Source() == nullptr || oDataSet == nullptr || !oDataSet->lOpen() || reading_ || waiting_ ||
      !Parts().lReady() || grouped_ || !cLimit.empty() || !cOffset.empty() ||
      oDataSet->nMaxRecords > 0) {
    // NOTE: with a LIMIT the order decides which rows there are: only the server can say.
    return HeldSort::NotHeld;
  }
  // NOTE: while the rows still arrive the server sends them again in the new order: its
  // first rows come at once (a name's index gives them in order), where sorting here would
  // wait for the last one, such as a remembered order applied as the window opens. A list
  // read only in part is read again too.
  if (stream_ || !lWhole() || rows_.Rows() > UINT32_MAX) return HeldSort::NotHeld;
  const std::optional<std::vector<HeldTerm>> terms = HeldTerms(cExpr);
  if (!terms) return HeldSort::NotHeld;
  BeginCommand();
  if (!ServerAccepts(*Source(), {}, cExpr)) return HeldSort::Failed;
  const std::size_t n = rows_.Rows();
  const auto keyColumn = static_cast<std::size_t>(pkFields_.front()) - 1;
  const auto keyOf = [this, keyColumn](std::size_t r) {
    std::int64_t key = LLONG_MIN;
    static_cast<void>(rows_.IntegerAt(r, keyColumn, key));
    return key;
  };
  std::vector<std::uint32_t> order;
  order.reserve(n);
  const HeldTerm& first = terms->front();
  if (terms->size() == 1 && first.collation && first.collation->lPadSpace()) {
    // NOTE: one text column, the contact list's usual order: each row's first sixteen
    // weights travel with it, so most comparisons never reach the texts themselves.
    struct Item {
      std::uint64_t head;
      std::uint64_t next;
      std::int64_t key;
      std::uint32_t row;
    };
    const ByteCollation& collation = *first.collation;
    std::vector<Item> items;
    items.reserve(n);
    std::vector<std::pair<std::int64_t, std::uint32_t>> none;
    for (std::size_t r = 0; r < n; ++r) {
      std::string_view text;
      if (rows_.TextAt(r, first.column, text)) {
        items.push_back({collation.Key(text, 0), collation.Key(text, 8), keyOf(r),
                         static_cast<std::uint32_t>(r)});
      } else {
        none.emplace_back(keyOf(r), static_cast<std::uint32_t>(r));
      }
    }
    const auto rest = [this, &collation, column = first.column](const Item& a, const Item& b) {
      std::string_view x, y;
      static_cast<void>(rows_.TextAt(a.row, column, x));
      static_cast<void>(rows_.TextAt(b.row, column, y));
      if (x.size() <= 16 && y.size() <= 16) return 0;
      return collation.Compare(x.substr(std::min<std::size_t>(16, x.size())),
                               y.substr(std::min<std::size_t>(16, y.size())));
    };
    const bool descending = first.descending;
    std::sort(items.begin(), items.end(), [&rest, descending](const Item& a, const Item& b) {
      if (a.head != b.head) return (a.head < b.head) != descending;
      if (a.next != b.next) return (a.next < b.next) != descending;
      const int order = rest(a, b);
      if (order != 0) return (order < 0) != descending;
      return a.key < b.key;
    });
    std::sort(none.begin(), none.end());
    if (!descending) {
      for (const auto& [key, row] : none)
        order.push_back(row);
    }
    for (const Item& item : items)
      order.push_back(item.row);
    if (descending) {
      for (const auto& [key, row] : none)
        order.push_back(row);
    }
  } else {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [this, &terms](std::uint32_t a, std::uint32_t b) {
      return CompareHeld(*terms, a, b) < 0;
    });
  }
  rows_.Permute(order);
  RowsChanged();
  heldOrder_ = std::string(cExpr);
  orderSeenAt_ = rows_.Generation();
  orderTerms_ = std::move(terms);
  return HeldSort::Sorted;
}

// --- Locating in the rows held -------------------------------------------------------------------

std::optional<TMariaDBRecords::HeldCondition> TMariaDBRecords::ConditionOnHeld(
    std::string_view cExpr) {
  const std::string_view e = Blankless(cExpr);
  std::size_t i = 0;
  while (i < e.size() && NameByte(e[i]))
    ++i;
  const std::string_view name = e.substr(0, i);
  std::string_view rest = Blankless(e.substr(i));
  HeldCondition c;
  if (!rest.empty() && rest.front() == '=') {
    rest.remove_prefix(1);
  } else if (rest.size() > 4 && SameName(rest.substr(0, 4), "LIKE") &&
             (rest[4] == ' ' || rest[4] == '\'')) {
    c.like = true;
    rest.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  rest = Blankless(rest);
  if (name.empty() || rest.empty() || rest.front() != '\'') return std::nullopt;
  // A plain literal: a doubled quote stands for one; a backslash (an escape, in the text
  // or in a pattern) is left to the server.
  std::size_t k = 1;
  bool closed = false;
  for (; k < rest.size(); ++k) {
    const char ch = rest[k];
    if (ch == '\\') return std::nullopt;
    if (ch == '\'') {
      if (k + 1 < rest.size() && rest[k + 1] == '\'') {
        c.text += '\'';
        ++k;
        continue;
      }
      closed = true;
      ++k;
      break;
    }
    c.text += ch;
  }
  if (!closed || !Blankless(rest.substr(k)).empty()) return std::nullopt;
  const std::optional<std::size_t> column = HeldColumn(name);
  bool number = false;
  if (!column || !ClientComparable(*column, c.collation, number) || !c.collation)
    return std::nullopt;
  c.column = *column;
  return c;
}

std::optional<long long> TMariaDBRecords::ScanHeld(const HeldCondition& c, long long nAfter) {
  std::optional<LikePattern> like;
  if (c.like) like.emplace(*c.collation, c.text);
  std::optional<BusyScope> busy;
  auto i = static_cast<std::size_t>(std::max(0LL, nAfter));
  for (;;) {
    if (rows_.KindOf(c.column) != PackedRows::Kind::Text) return std::nullopt;
    const PackedRows::TextView texts = rows_.TextsOf(c.column);
    const std::size_t held = std::min(texts.Rows(), static_cast<std::size_t>(pos_.RecCount()));
    for (; i < held; ++i) {
      std::string_view text;
      if (!texts.At(i, text)) continue;
      if (like ? like->Matches(text) : c.collation->Compare(text, c.text) == 0)
        return static_cast<long long>(i) + 1;
    }
    // NOTE: the first match among the rows arrived is the first of the list; only a search
    // beyond them waits for more.
    if (!stream_) return lWhole() ? std::optional<long long>(0) : std::nullopt;
    if (reading_ || waiting_) return std::nullopt;
    if (!busy) busy.emplace();
    const std::size_t before = rows_.Rows();
    FetchUpTo(static_cast<long long>(before) + 1);
    if (rows_.Rows() == before && stream_) return std::nullopt;
  }
}

const std::vector<TMariaDBRecords::HeldTerm>* TMariaDBRecords::HeldOrder() {
  if (!IntegerKey() || grouped_) return nullptr;
  FetchUpTo(LLONG_MAX);
  if (!lWhole()) return nullptr;
  if (orderSeenAt_ != rows_.Generation() || heldOrder_ != cOrder) {
    const auto inOrder = [this](const std::vector<HeldTerm>& terms) {
      for (std::size_t k = 1; k < rows_.Rows(); ++k)
        if (CompareHeld(terms, k - 1, k) >= 0) return false;
      return true;
    };
    orderTerms_.reset();
    if (!cOrder.empty()) {
      std::optional<std::vector<HeldTerm>> terms = HeldTerms(cOrder);
      if (terms && inOrder(*terms)) orderTerms_ = std::move(terms);
    } else if (inOrder({})) {
      orderTerms_.emplace();
    } else {
      // NOTE: without an ORDER BY the server sends the rows in the order of whatever index
      // it reads them by, such as a name's: a column whose order the rows held are found
      // in is their order.
      for (std::size_t i = 0; i < columns_.size() && !orderTerms_; ++i) {
        HeldTerm term;
        term.column = i;
        bool number = false;
        if (ClientComparable(i, term.collation, number) && inOrder({term}))
          orderTerms_ = std::vector<HeldTerm>{term};
      }
    }
    heldOrder_ = cOrder;
    orderSeenAt_ = rows_.Generation();
  }
  return orderTerms_ ? &*orderTerms_ : nullptr;
}

std::string TMariaDBRecords::OrderText(const std::vector<HeldTerm>& aTerms) const {
  std::string out;
  for (const HeldTerm& t : aTerms) {
    const ColumnInfo& c = columns_[t.column];
    if (!c.cTable.empty()) out.append(c.cTable).append(".");
    out.append(c.cName).append(t.descending ? " DESC, " : ", ");
  }
  return out + KeyColumns();
}

std::optional<long long> TMariaDBRecords::SeekHeld(const HeldCondition& c, long long nAfter) {
  if (stream_) return std::nullopt;
  const std::vector<HeldTerm>* order = HeldOrder();
  if (order == nullptr || order->empty() || order->front().column != c.column ||
      order->front().descending || order->front().collation == nullptr ||
      !order->front().collation->lPadSpace() ||
      order->front().collation->cName() != c.collation->cName()) {
    return std::nullopt;
  }
  std::optional<LikePattern> like;
  std::vector<std::uint8_t> lead;
  if (c.like) {
    like.emplace(*c.collation, c.text);
    lead = like->LeadingWeights();
  } else {
    for (const char ch : c.text)
      lead.push_back(c.collation->Weight(static_cast<unsigned char>(ch)));
  }
  if (lead.empty()) return std::nullopt;
  const PackedRows::TextView texts = rows_.TextsOf(c.column);
  const std::size_t n = std::min(texts.Rows(), static_cast<std::size_t>(pos_.RecCount()));
  const ByteCollation& collation = *c.collation;
  const std::uint8_t blank = collation.Weight(' ');
  // Where a row stands against the leading weights: every match has them, and in the order
  // held the rows that have them lie together.
  const auto against = [&](std::size_t r) {
    std::string_view t;
    if (!texts.At(r, t)) return -1;
    for (std::size_t i = 0; i < lead.size(); ++i) {
      const std::uint8_t w =
          i < t.size() ? collation.Weight(static_cast<unsigned char>(t[i])) : blank;
      if (w != lead[i]) return w < lead[i] ? -1 : 1;
    }
    return 0;
  };
  std::size_t low = 0, high = n;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (against(mid) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  for (std::size_t r = std::max(low, static_cast<std::size_t>(std::max(0LL, nAfter))); r < n; ++r) {
    if (against(r) != 0) break;
    std::string_view t;
    if (texts.At(r, t) && (like ? like->Matches(t) : collation.Compare(t, c.text) == 0))
      return static_cast<long long>(r) + 1;
  }
  return 0;
}

long long TMariaDBRecords::RowOfKey(std::int64_t nKey) {
  const auto column = static_cast<std::size_t>(pkFields_.front()) - 1;
  if (keysSeenAt_ != rows_.Generation()) {
    keysSeenAt_ = rows_.Generation();
    keyDense_.clear();
    keyRows_.clear();
    const std::size_t n = rows_.Rows();
    std::int64_t low = LLONG_MAX, high = LLONG_MIN, key = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (!rows_.IntegerAt(r, column, key)) continue;
      low = std::min(low, key);
      high = std::max(high, key);
    }
    const bool dense =
        low <= high && static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) <
                           kDenseKeysPerRow * n + 1024;
    if (dense) {
      keyBase_ = low;
      keyDense_.assign(static_cast<std::size_t>(high - low) + 1, 0);
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (!rows_.IntegerAt(r, column, key)) continue;
      // The first row with the key, as a walk through the rows finds it.
      std::uint32_t& slot = dense ? keyDense_[static_cast<std::size_t>(key - keyBase_)]
                                  : keyRows_.try_emplace(key, 0).first->second;
      if (slot == 0) slot = static_cast<std::uint32_t>(r) + 1;
    }
  }
  if (!keyDense_.empty()) {
    if (nKey < keyBase_) return 0;
    const auto at = static_cast<std::uint64_t>(nKey) - static_cast<std::uint64_t>(keyBase_);
    return at < keyDense_.size() ? keyDense_[static_cast<std::size_t>(at)] : 0;
  }
  const auto it = keyRows_.find(nKey);
  return it == keyRows_.end() ? 0 : it->second;
}

std::optional<long long> TMariaDBRecords::LimitedLocate(TMariaDBDataSource& ds,
                                                        std::string_view cExpr) {
  if (pkFields_.size() != 1 || grouped_ || rows_.Rows() > UINT32_MAX) return std::nullopt;
  const std::vector<HeldTerm>* order = HeldOrder();
  if (order == nullptr) return std::nullopt;
  const std::string where = WhereText(Parts(), cFilter);
  std::string sql = "SELECT " + KeyColumns() + " FROM " + cFrom;
  if (where.empty()) {
    sql.append(" WHERE ( ");
  } else {
    sql.append(" WHERE ( ").append(std::string_view(where).substr(7)).append(" ) AND ( ");
  }
  sql.append(cExpr).append(" ) ORDER BY ").append(OrderText(*order)).append(" LIMIT 1");
  if (CHECKSQLINJECTION(sql)) return -1;
  Value answers = Value::NewArray();
  const bool answered = ds.Execute(sql, {}, &answers);
  Sent(ds);
  if (!answered) return -1;
  if (answers.Len() == 0) return 0;
  const Value& key = answers[1].Len() > 0 ? answers[1][1] : Value();
  if (!key.IsInteger()) return std::nullopt;
  const long long row = RowOfKey(key.AsInteger());
  // NOTE: a key the server found but the rows held lack (a row another desktop added) says
  // nothing about the rows held that match: they are all asked for then.
  if (row == 0 || row > pos_.RecCount()) return std::nullopt;
  return row;
}

}  // namespace velmor
