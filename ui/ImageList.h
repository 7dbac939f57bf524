#pragma once
// Pictures of one size made from the program's icons, for toolbars and status bars.

#include <QIcon>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Pictures of one size made from the program's icons by name. Each picture is drawn when
// it is first shown, at the size and pixel ratio it is shown at, so it stays sharp on a
// scaled screen.
class TImageList {
 public:
  TImageList(int nWidth, int nHeight) : nWidth(nWidth), nHeight(nHeight) {}

  // Adds the named icon; lGrey adds a grey copy (the picture of a disabled button).
  void Add(std::string_view cName, bool lGrey = false);
  int Len() const { return static_cast<int>(items_.size()); }
  // The picture n (from 1), as an icon of the list's size at any pixel ratio; an empty
  // icon outside 1..Len().
  QIcon Icon(int n) const;
  // The name the picture n was made from; "" outside 1..Len().
  std::string Name(int n) const;
  bool IsGrey(int n) const;

  const int nWidth;
  const int nHeight;

 private:
  struct Item {
    std::string cName;
    bool lGrey{false};
    QIcon icon;
  };
  std::vector<Item> items_;
};

// An icon whose normal, hot (active) and disabled pictures are those of three icons, each
// drawn only when its mode is shown; a null oActive or oDisabled leaves that mode to the
// style, which makes it from the normal picture.
QIcon ModeIcon(const QIcon& oNormal, const QIcon& oActive, const QIcon& oDisabled);

}  // namespace velmor
