#include "data/mariadb/ByteCollation.h"

#include <algorithm>
#include <utility>

namespace velmor {

ByteCollation::ByteCollation(std::string cName, const std::array<std::uint8_t, 256>& aWeights,
                             bool lPadSpace)
    : name_(std::move(cName)), weights_(aWeights), padSpace_(lPadSpace) {}

int ByteCollation::Compare(std::string_view a, std::string_view b) const {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const int wa = weights_[static_cast<unsigned char>(a[i])];
    const int wb = weights_[static_cast<unsigned char>(b[i])];
    if (wa != wb) return wa - wb;
  }
  if (a.size() == b.size()) return 0;
  if (!padSpace_) return a.size() < b.size() ? -1 : 1;
  // The shorter text goes on as blanks.
  const int blank = weights_[' '];
  const bool aLonger = a.size() > b.size();
  const std::string_view rest = aLonger ? a.substr(common) : b.substr(common);
  for (const char c : rest) {
    const int w = weights_[static_cast<unsigned char>(c)];
    if (w != blank) return (w > blank) == aLonger ? 1 : -1;
  }
  return 0;
}

std::uint64_t ByteCollation::Key(std::string_view t, std::size_t nFrom) const {
  std::uint64_t key = 0;
  const std::uint64_t blank = weights_[' '];
  for (std::size_t i = nFrom; i < nFrom + 8; ++i) {
    key = (key << 8) | (i < t.size() ? weights_[static_cast<unsigned char>(t[i])] : blank);
  }
  return key;
}

// --- LIKE ---------------------------------------------------------------------------------------

LikePattern::LikePattern(const ByteCollation& oCollation, std::string_view cPattern, char cEscape)
    : weights_(&oCollation.aWeights()) {
  runs_.emplace_back();
  for (std::size_t i = 0; i < cPattern.size(); ++i) {
    const char c = cPattern[i];
    if (c == cEscape && i + 1 < cPattern.size()) {
      runs_.back().push_back((*weights_)[static_cast<unsigned char>(cPattern[++i])]);
    } else if (c == '%') {
      runs_.emplace_back();
    } else if (c == '_') {
      runs_.back().push_back(kAny);
    } else {
      runs_.back().push_back((*weights_)[static_cast<unsigned char>(c)]);
    }
  }
  const auto plain = [](const Run& run) {
    return !run.empty() && std::find(run.begin(), run.end(), kAny) == run.end();
  };
  if (runs_.size() == 2 && plain(runs_[0]) && runs_[1].empty()) {
    shape_ = Shape::Prefix;
  } else if (runs_.size() == 3 && runs_[0].empty() && plain(runs_[1]) && runs_[2].empty()) {
    shape_ = Shape::Contains;
  }
  if (shape_ != Shape::Other) {
    for (const int w : runs_[shape_ == Shape::Prefix ? 0 : 1])
      literal_.push_back(static_cast<std::uint8_t>(w));
    for (int b = 0; b < 256; ++b)
      first_[static_cast<std::size_t>(b)] = (*weights_)[static_cast<std::size_t>(b)] == literal_[0];
  }
  starts_.resize(runs_.size());
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    starts_[r].fill(false);
    if (runs_[r].empty() || runs_[r].front() == kAny) continue;
    for (int b = 0; b < 256; ++b)
      starts_[r][static_cast<std::size_t>(b)] =
          (*weights_)[static_cast<std::size_t>(b)] == runs_[r].front();
  }
}

std::vector<std::uint8_t> LikePattern::LeadingWeights() const {
  std::vector<std::uint8_t> out;
  for (const int w : runs_.front()) {
    if (w == kAny) break;
    out.push_back(static_cast<std::uint8_t>(w));
  }
  return out;
}

std::size_t LikePattern::Find(std::size_t r, std::string_view cValue, std::size_t nFrom,
                              std::size_t nEnd) const {
  const Run& run = runs_[r];
  if (nEnd < run.size()) return std::string_view::npos;
  const std::size_t last = nEnd - run.size();
  if (run.front() == kAny) {
    for (std::size_t at = nFrom; at <= last; ++at)
      if (RunAt(run, cValue, at)) return at;
    return std::string_view::npos;
  }
  // NOTE: the places are first told apart by the run's first character alone, through a
  // table of the bytes that weigh as it does: most places end there.
  const std::array<bool, 256>& starts = starts_[r];
  const auto* bytes = reinterpret_cast<const unsigned char*>(cValue.data());
  for (std::size_t at = nFrom; at <= last; ++at) {
    if (starts[bytes[at]] && RunAt(run, cValue, at)) return at;
  }
  return std::string_view::npos;
}

bool LikePattern::RunAt(const Run& run, std::string_view cValue, std::size_t nAt) const {
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] != kAny && run[i] != (*weights_)[static_cast<unsigned char>(cValue[nAt + i])])
      return false;
  }
  return true;
}

bool LikePattern::MatchesRuns(std::string_view cValue) const {
  const std::size_t n = cValue.size();
  const Run& first = runs_.front();
  if (runs_.size() == 1) return n == first.size() && RunAt(first, cValue, 0);
  const Run& last = runs_.back();
  if (first.size() + last.size() > n) return false;
  if (!RunAt(first, cValue, 0) || !RunAt(last, cValue, n - last.size())) return false;
  // NOTE: the runs between two '%' have fixed lengths, so taking each at its leftmost place
  // leaves the most room for the rest: if any placing matches, that one does.
  std::size_t at = first.size();
  const std::size_t end = n - last.size();
  for (std::size_t r = 1; r + 1 < runs_.size(); ++r) {
    if (runs_[r].empty()) continue;
    const std::size_t placed = Find(r, cValue, at, end);
    if (placed == std::string_view::npos) return false;
    at = placed + runs_[r].size();
  }
  return true;
}

}  // namespace velmor
