#pragma once
// Desktop locales whose numbers have a decimal comma (pt_BR, de_DE), made for the tests
// with localedef from the definitions Debian's `locales` package holds, so that no test
// depends on the locales this machine happens to have generated. Only what formats
// numbers, money and dates is taken from them; character classes and collation are
// POSIX's, which keeps the making quick. They are made once into a folder of the build
// beside the test programs (several test processes may race: each makes its own copy and
// the first rename wins) and found through LOCPATH.

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmor::testing {

// The locales, as setlocale names them.
inline const std::vector<std::string>& CommaLocaleNames() {
  static const std::vector<std::string> names = {"pt_BR.UTF-8", "de_DE.UTF-8"};
  return names;
}

namespace detail {

inline bool MakeLocale(const std::filesystem::path& cFolder, const std::string& cName) {
  namespace fs = std::filesystem;
  const std::string language = cName.substr(0, cName.find('.'));
  const fs::path target = cFolder / cName;
  if (fs::exists(target / "LC_NUMERIC")) return true;
  std::error_code ec;
  fs::create_directories(cFolder, ec);
  const fs::path scratch = cFolder / (cName + ".making." + std::to_string(::getpid()));
  fs::remove_all(scratch, ec);
  const fs::path source = scratch.string() + ".def";
  {
    std::ofstream out(source);
    for (const char* category : {"LC_CTYPE", "LC_COLLATE", "LC_MESSAGES"})
      out << category << "\ncopy \"POSIX\"\nEND " << category << "\n";
    for (const char* category : {"LC_NUMERIC", "LC_MONETARY", "LC_TIME"})
      out << category << "\ncopy \"" << language << "\"\nEND " << category << "\n";
  }
  // -c: the categories left out are no error. Its answer is not trusted either way; the
  // compiled numeric category is.
  const std::string command = "localedef -c -i '" + source.string() + "' -f UTF-8 '" +
                              scratch.string() + "' >/dev/null 2>&1";
  static_cast<void>(std::system(command.c_str()));
  fs::remove(source, ec);
  if (!fs::exists(scratch / "LC_NUMERIC")) {
    fs::remove_all(scratch, ec);
    return false;
  }
  fs::rename(scratch, target, ec);
  if (ec) fs::remove_all(scratch, ec);  // another process was first
  return fs::exists(target / "LC_NUMERIC");
}

}  // namespace detail

// Switches the whole C library to a comma locale for its lifetime (LC_ALL, as Qt does at
// start-up from the desktop), then back to "C". ok() is false when the locale could not
// be made; the test should then fail, not skip: scripts/setup installs what it needs.
class ScopedCommaLocale {
 public:
  explicit ScopedCommaLocale(const std::string& cName) {
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "test-locales";
    if (ec || !detail::MakeLocale(folder, cName)) {
      // A build folder this user cannot write: a folder of the run's own.
      folder = std::filesystem::path(::testing::TempDir()) /
               ("velmor-locales-" + std::to_string(::getpid()));
      if (!detail::MakeLocale(folder, cName)) return;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    ok_ = std::setlocale(LC_ALL, cName.c_str()) != nullptr &&
          std::string(std::localeconv()->decimal_point) == ",";
  }
  ~ScopedCommaLocale() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_{false};
};

// Runs fCheck in the "C" locale and again under each comma locale: the texts the program
// makes or reads itself must not change with the desktop.
template <class Check>
void InEveryLocale(const Check& fCheck) {
  fCheck();
  for (const std::string& name : CommaLocaleNames()) {
    SCOPED_TRACE(name);
    ScopedCommaLocale locale(name);
    ASSERT_TRUE(locale.ok()) << "could not make the locale " << name;
    fCheck();
  }
}

}  // namespace velmor::testing
