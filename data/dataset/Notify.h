#pragma once
// The codes by which a dataset announces its moves and changes: first to OnPreChange and
// the grid's DrawLine (before the move), then to OnPostChange, every linked control and
// the grid's DSNavigate (after it). Both announcements are skipped while the dataset's
// lUpdLinked is false.

#include <string_view>

#include "core/Value.h"

namespace velmor {

namespace notify {
// NOTE: the numbers are part of the interface: handlers receive them as plain integers.
enum Code : int {
  kGoTop = 0,              // after: —
  kGoBottom = 1,           // after: —
  kGoTo = 2,               // after: the row number asked for
  kKeyGoto = 3,            // after: the key position asked for
  kSkip = 4,               // before: n; after: n, rows moved
  kSearch = 5,             // never raised by a dataset; grids accept it
  kLocate = 6,             // before: the expression; after: it and lFound
  kRedraw = 7,             // never raised by a dataset; grids accept it
  kAppended = 8,           // after: Recno after, Recno before
  kDeleted = 9,            // before: Recno; after: Recno after, deleted row
  kRowChanged = 10,        // after: the row
  kRowsReplaced = 11,      // filter, sort, zap
  kRefreshed = 12,         // Refresh keeping the position
  kRefreshedTop = 13,      // Refresh from the top
  kCurrentRefreshed = 14,  // RefreshCurrent
  kRowsArrived = 15,       // more rows of a read came in; the position stays
};
}  // namespace notify

// What the announcement after a move or change carries in Param1 and Param2, one reader per
// code. kGoTop, kGoBottom, kRowsReplaced, kRefreshed, kRefreshedTop and kCurrentRefreshed
// carry nothing: a receiver acts on the code alone.
namespace notify {

// A parameter as the member it fills: a number, a logical, or a text that points into the
// parameter itself. NOTE: the conversions are implicit on purpose: each member of a reader
// picks the one of its own type.
class Param {
 public:
  explicit Param(const Value& xValue) : value_(xValue) {}
  operator long long() const { return value_.AsInteger(); }
  operator bool() const { return value_.AsLogical(); }
  operator std::string_view() const { return value_.AsText(); }

 private:
  const Value& value_;
};

// Which parameters a code's members come from, in member order.
enum class Carries { kParam1, kParam2, kBoth };

// The reader every code's struct shares: Notice::Read(Param1, Param2).
template <typename Notice, Carries kCarries>
struct Reads {
  static Notice Read(const Value& Param1, const Value& Param2) {
    if constexpr (kCarries == Carries::kBoth) {
      return {{}, Param(Param1), Param(Param2)};
    } else if constexpr (kCarries == Carries::kParam1) {
      return {{}, Param(Param1)};
    } else {
      return {{}, Param(Param2)};
    }
  }
};

// kGoTo: the row number asked for.
struct GoTo : Reads<GoTo, Carries::kParam1> {
  long long nRecno{0};
};
// kKeyGoto: the key position asked for.
struct KeyGoto : Reads<KeyGoto, Carries::kParam1> {
  long long nKeyNo{0};
};
// kSkip: the rows asked for (negative: backwards) and the rows actually moved (as signed).
struct Skip : Reads<Skip, Carries::kBoth> {
  long long nAsked{0};
  long long nMoved{0};
};
// kSearch: whether a row was found (the grid re-reads its rows only then).
struct Search : Reads<Search, Carries::kParam2> {
  bool lFound{false};
};
// kLocate: the expression searched for and whether a row matched. cExpr points into Param1.
struct Locate : Reads<Locate, Carries::kBoth> {
  std::string_view cExpr;
  bool lFound{false};
};
// kRedraw: true re-reads the rows, false redraws the current line only.
struct Redraw : Reads<Redraw, Carries::kParam1> {
  bool lRefresh{false};
};
// kAppended: the new row's number once saved, and the row number while it was appended.
struct Appended : Reads<Appended, Carries::kBoth> {
  long long nRecno{0};
  long long nRecnoBefore{0};
};
// kDeleted: the row number current after the delete, and the number the deleted row had.
struct Deleted : Reads<Deleted, Carries::kBoth> {
  long long nRecno{0};
  long long nDeletedRecno{0};
};
// kRowChanged: the number of the row saved or put back.
struct RowChanged : Reads<RowChanged, Carries::kParam1> {
  long long nRecno{0};
};

}  // namespace notify

// One announcement after a move or change, as a linked control receives it.
struct Notification {
  int nOperation{notify::kRowsReplaced};
  Value Param1;
  Value Param2;
};

}  // namespace velmor
