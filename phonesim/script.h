// The script runner: one command a line, driving a phone, with `expect` lines that make a script a test.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phonesim/core/phone.h"

namespace phonesim {

class ExtendedRegex;

class Script {
 public:
  enum Status { kOk = 0, kExpectFailed = 1, kBadLine = 2, kFaulted = 3 };

  Script(Phone& phone, std::string shots_dir);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Runs every line; stops at a failed expect or `never`, or a wrong line. After `quit` (`quit_seen` then tells) only
  // `expect` lines run.
  Status run(std::istream& in, const std::string& source_name);
  // One line; `line_number` only for messages.
  Status line(const std::string& text, int line_number);
  bool quit_seen() const { return quit_; }

 private:
  struct Never {
    std::string pattern;
    std::unique_ptr<ExtendedRegex> regex;
  };
  void watch(const std::string& printed);
  void run_phone(std::uint64_t ticks);

  Phone& phone_;
  std::string shots_dir_;
  bool quit_ = false;
  std::vector<Never> nevers_;
  std::optional<std::string> broken_;  // the pattern of the first `never` a line matched
};

}  // namespace phonesim
