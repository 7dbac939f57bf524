#pragma once
// The configuration file object: it holds only the file's name; every read and write
// goes to the file itself.

#include <string>
#include <utility>
#include <vector>

#include "core/Component.h"
#include "core/Value.h"

namespace velmor {

class TIni : public TComponent {
 public:
  TIni() = default;
  explicit TIni(std::string cFileName) : cFileName(std::move(cFileName)) {}
  std::string ClassName() const override { return "TINI"; }

  // Reads one entry and converts it by the type of xDefault: a number default gives the
  // text's numeric value, a date default the text read in the date format, a logical
  // default true when the upper-cased text occurs within ".T."; any other default gives
  // the text. A missing entry reads as TOSTRING of xDefault; no default means "".
  Value GetEntry(const std::string& cSection, const std::string& cEntry,
                 const Value& xDefault = Value()) const;
  // Writes TOSTRING of xValue without leading and trailing blanks. A failed write is not
  // reported.
  void SetEntry(const std::string& cSection, const std::string& cEntry, const Value& xValue) const;
  // Several entries of one section, each written as SetEntry writes it, all at once: true
  // when the file holds them all, false when it was left as it was.
  [[nodiscard]] bool SetEntries(const std::string& cSection,
                                const std::vector<std::pair<std::string, Value>>& aEntries) const;

  // GetEntry with the default "", 0, today's date and false respectively.
  Value GetString(const std::string& cSection, const std::string& cEntry) const;
  Value GetNumeric(const std::string& cSection, const std::string& cEntry) const;
  Value GetDate(const std::string& cSection, const std::string& cEntry) const;
  Value GetLogical(const std::string& cSection, const std::string& cEntry) const;

  std::string cFileName;
  // Size of the read buffer; a value read is at most nBuffer - 2 characters.
  int nBuffer{32767};
};

}  // namespace velmor
