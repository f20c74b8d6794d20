// The patterns of `expect` and `never`: POSIX extended regular expressions, compiled by the C library.
#pragma once

#include <cstdint>
#include <regex.h>
#include <string>

namespace phonesim {

class ExtendedRegex {
 public:
  explicit ExtendedRegex(const std::string& pattern);
  ~ExtendedRegex();
  ExtendedRegex(const ExtendedRegex&) = delete;
  ExtendedRegex& operator=(const ExtendedRegex&) = delete;

  // Why the pattern was not compiled; null when it was.
  const char* refusal() const { return refusal_; }
  bool found_in(const std::string& text) const;

  // The C library copies a repeated part once per repetition it may need (`a+` is `aa*`, `a{3,5}` five copies), so
  // repetitions of repetitions grow without bound, and the library's work on optional parts grows as the square of
  // their count: `a++++` or `(a?){30000}` in a script line could take all memory and hours. A pattern whose copies
  // would pass this count (far above any line the log prints) is refused before it reaches the library.
  static constexpr std::uint64_t kMostCopies = 4096;
  static std::uint64_t copies_of(const std::string& pattern);

 private:
  regex_t regex_;
  const char* refusal_ = nullptr;
};

}  // namespace phonesim
