#pragma once
// A collation of a one-byte character set as the server applies it, reproduced on the
// client: every byte has one weight, texts compare weight by weight, and (for a collation
// that pads) the shorter text goes on as if filled with blanks, so that trailing blanks
// never decide an order. The weights are the server's own, asked for once per connection
// (TMariaDBDataSource::CollationOf); a collation that gives any byte more or less than one
// weight cannot be reproduced this way and is left to the server.
//
// LIKE compares its pattern with the same weights, without padding (LikePattern): '%'
// stands for any run of characters, '_' for one, and the escape byte makes the next byte
// stand for itself.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ByteCollation {
 public:
  // Weights for byte b at aWeights[b]; lPadSpace: trailing blanks do not count.
  ByteCollation(std::string cName, const std::array<std::uint8_t, 256>& aWeights, bool lPadSpace);

  const std::string& cName() const { return name_; }
  bool lPadSpace() const { return padSpace_; }
  std::uint8_t Weight(unsigned char c) const { return weights_[c]; }
  const std::array<std::uint8_t, 256>& aWeights() const { return weights_; }

  // Below 0, 0 or above 0 as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;
  // The first eight weights of t from byte nFrom on, the first in the highest byte, filled
  // with the blank's weight: two texts whose keys differ compare as their keys do (only
  // for a collation that pads).
  std::uint64_t Key(std::string_view t, std::size_t nFrom) const;

 private:
  std::string name_;
  std::array<std::uint8_t, 256> weights_;
  bool padSpace_;
};

// A LIKE pattern taken apart once, to be matched against many texts.
class LikePattern {
 public:
  LikePattern(const ByteCollation& oCollation, std::string_view cPattern, char cEscape = '\\');
  // cValue LIKE the pattern.
  bool Matches(std::string_view cValue) const {
    switch (shape_) {
      case Shape::Prefix:
        return cValue.size() >= literal_.size() && LiteralAt(cValue, 0);
      case Shape::Contains: {
        if (cValue.size() < literal_.size()) return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(cValue.data());
        const std::size_t last = cValue.size() - literal_.size();
        for (std::size_t at = 0; at <= last; ++at)
          if (first_[bytes[at]] && LiteralAt(cValue, at)) return true;
        return false;
      }
      case Shape::Other:
        break;
    }
    return MatchesRuns(cValue);
  }
  // The weights every match starts with: the pattern's characters before its first '%' or
  // '_'.
  std::vector<std::uint8_t> LeadingWeights() const;

 private:
  // One run of the pattern between two '%': a weight per character, kAny for '_'.
  static constexpr int kAny = -1;
  using Run = std::vector<int>;
  bool RunAt(const Run& run, std::string_view cValue, std::size_t nAt) const;
  // The leftmost place from nFrom on where run r starts within cValue[0, nEnd); npos for none.
  std::size_t Find(std::size_t r, std::string_view cValue, std::size_t nFrom,
                   std::size_t nEnd) const;

  bool MatchesRuns(std::string_view cValue) const;
  // The plain text of a pattern 'text%' or '%text%' at nAt of cValue (which holds it).
  bool LiteralAt(std::string_view cValue, std::size_t nAt) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(cValue.data()) + nAt;
    for (std::size_t i = 0; i < literal_.size(); ++i)
      if ((*weights_)[bytes[i]] != literal_[i]) return false;
    return true;
  }

  // NOTE: the two patterns a search types, 'text%' and '%text%', are matched without
  // walking the runs: a search may try a million names.
  enum class Shape { Prefix, Contains, Other };
  Shape shape_{Shape::Other};
  std::vector<std::uint8_t> literal_;
  std::array<bool, 256> first_{};  // the bytes weighing as literal_'s first
  const std::array<std::uint8_t, 256>* weights_;
  std::vector<Run> runs_;
  // For each run that starts with a character: the bytes of that character's weight.
  std::vector<std::array<bool, 256>> starts_;
  bool anchoredStart_{true};  // the first run starts the text
  bool anchoredEnd_{true};    // the last run ends it
};

}  // namespace velmor
