// The script runner: one command a line, driving a phone, with `expect` lines that make a script a test.
#pragma once

#include <deque>
#include <functional>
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

  // A wrong line is told on standard error as `SOURCE:LINE: what is wrong`. After `quit` (`quit_seen` then tells)
  // only `expect` and `never` lines may follow.
  //
  // A file: `load` reads it whole and checks every line (kBadLine: one or more were wrong, and none will run);
  // `run_loaded` then runs them, stopping at a failed `expect` or `never`.
  Status load(std::istream& in, const std::string& source_name);
  Status run_loaded();
  // Standard input, which may be a person typing: each line is checked and run as it comes.
  Status run(std::istream& in, const std::string& source_name);
  // One line, checked and run; `source_name` and `line_number` only for messages.
  Status line(const std::string& text, int line_number, const std::string& source_name = "script");
  bool quit_seen() const { return quit_; }

 private:
  // A checked line, ready to run.
  struct Step {
    enum class Kind { nothing, act, expect, never, quit } kind = Kind::nothing;
    std::function<void()> act;
    std::string pattern;
    std::unique_ptr<ExtendedRegex> regex;
    std::string where;  // `FILE:LINE: ` of a line read from a file, for the failure of an `expect`, a `never` or a `settings`
  };
  // The step of a line; throws the line's fault. `after_quit`: a `quit` came before it.
  Step check(const std::string& text, bool after_quit);
  Status perform(Step& step);
  struct Never {
    std::string pattern;
    std::unique_ptr<ExtendedRegex> regex;
    std::string where;
  };
  void watch(const std::string& printed);
  void run_phone(std::uint64_t ticks);

  Phone& phone_;
  std::string shots_dir_;
  bool quit_ = false;
  std::deque<Never> nevers_;  // a deque: broken_ points into it
  const Never* broken_ = nullptr;  // the first `never` a line matched
  std::vector<Step> loaded_;
};

}  // namespace phonesim
