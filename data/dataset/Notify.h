#pragma once
// The codes by which a dataset announces its moves and changes: first to OnPreChange and
// the grid's DrawLine (before the move), then to OnPostChange, every linked control and
// the grid's DSNavigate (after it). Both announcements are skipped while the dataset's
// lUpdLinked is false.

#include "core/Value.h"

namespace velmor {

namespace notify {
inline constexpr int kGoTop = 0;              // after: —
inline constexpr int kGoBottom = 1;           // after: —
inline constexpr int kGoTo = 2;               // after: the row number asked for
inline constexpr int kKeyGoto = 3;            // after: the key position asked for
inline constexpr int kSkip = 4;               // before: n; after: n, rows moved
inline constexpr int kSearch = 5;             // never raised by a dataset; grids accept it
inline constexpr int kLocate = 6;             // before: the expression; after: it and lFound
inline constexpr int kRedraw = 7;             // never raised by a dataset; grids accept it
inline constexpr int kAppended = 8;           // after: Recno after, Recno before
inline constexpr int kDeleted = 9;            // before: Recno; after: Recno after, deleted row
inline constexpr int kRowChanged = 10;        // after: the row
inline constexpr int kRowsReplaced = 11;      // filter, sort, zap
inline constexpr int kRefreshed = 12;         // Refresh keeping the position
inline constexpr int kRefreshedTop = 13;      // Refresh from the top
inline constexpr int kCurrentRefreshed = 14;  // RefreshCurrent
}  // namespace notify

// One announcement after a move or change, as a linked control receives it.
struct Notification {
  int nOperation{notify::kRowsReplaced};
  Value Param1;
  Value Param2;
};

}  // namespace velmor
