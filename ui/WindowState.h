#pragma once
// What the main window remembers between runs, per user: where it stood and how large it
// was, the contacts grid's columns (order, widths, which are hidden) and the sort a header
// click chose. It lives in a small file of its own in the user's state folder, apart from
// the configuration file, whose format is fixed. A file that is missing, damaged or written by
// something else only means that nothing is remembered: the window opens as it always
// did, and a line in the debug log says why.

#include <QList>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

// One data column of the grid, in display order.
struct RememberedColumn {
  std::string cField;   // the field's name, as the dataset spells it
  int nWidth{0};        // pixels, 10 or more
  bool lVisible{true};  // false: hidden through the header's menu
};

struct WindowState {
  // The window's outer top-left corner and its client size; none when not remembered (or
  // no longer on any screen). For a maximised window, the place it has when restored.
  std::optional<QRect> oPlace;
  // The window was maximised.
  bool lMaximized{false};
  std::vector<RememberedColumn> aColumns;
  // The column sorted by; "" for none. nSort: 1 ascending, -1 descending.
  std::string cSortField;
  int nSort{0};
};

// The state file of the program named cApp: $XDG_STATE_HOME/<cApp>/window.json, else
// $HOME/.local/state/<cApp>/window.json ("" or relative values do not count); "" when
// neither is known.
std::string WindowStatePath(const std::string& cStateHome, const std::string& cHome,
                            const std::string& cApp);

// True when enough of a window at oPlace (outer top-left, client size) lies on one of the
// screen areas for the user to see it and drag it back.
bool PlaceOnScreens(const QRect& oPlace, const QList<QRect>& aScreens);

// oPlace (outer top-left, client size) moved down, or up, just enough for its title bar to
// lie on the screen area that holds most of it: a window whose title bar is beyond the top
// of the screen cannot be moved back by the user. A place on no screen is given back as it
// is.
QRect TitleBarOnScreen(const QRect& oPlace, const QList<QRect>& aScreens);

// Reads cPath. A missing file gives an empty state without a word; a file that cannot be
// read (anything but a regular file among them: a FIFO is never waited on), is damaged, or
// is not of this format and version gives an empty state and one debug-log line. A place off every
// one of aScreens is dropped (with a line); one whose title bar is off its screen is moved
// onto it; the rest of the state is kept.
WindowState ReadWindowState(const std::string& cPath, const QList<QRect>& aScreens);

// Writes the state to cPath whole or not at all (a new file renamed over the old one), the
// missing folders made owner-only. Only a regular file is replaced: a symlink, a FIFO or a
// device at cPath is left alone, and nothing is written through it. False, with a
// debug-log line, when it cannot: the old file, if any, is left as it was.
bool WriteWindowState(const std::string& cPath, const WindowState& oState);

}  // namespace velmor
