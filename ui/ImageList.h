#pragma once
// Pictures of one size made from the program's icons, for toolbars and status bars.

#include <QIcon>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Pictures of one size made from the program's icons by name. Each picture is rendered
// for device pixel ratios 1 and 2, so it stays sharp on a scaled screen.
class TImageList {
 public:
  TImageList(int nWidth, int nHeight) : nWidth(nWidth), nHeight(nHeight) {}

  // Adds the named icon; lGrey adds a grey copy (the picture of a disabled button).
  void Add(std::string_view cName, bool lGrey = false);
  int Len() const { return static_cast<int>(items_.size()); }
  // The picture n (from 1), as an icon with its 1x and 2x pixmaps; an empty icon outside
  // 1..Len().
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

}  // namespace velmor
