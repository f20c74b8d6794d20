// The script runner: one command a line, driving a phone, with `expect` lines that make a script a test.
#pragma once

#include <istream>
#include <string>

#include "phonesim/core/phone.h"

namespace phonesim {

class Script {
 public:
  enum Status { kOk = 0, kExpectFailed = 1, kBadLine = 2, kFaulted = 3 };

  Script(Phone& phone, std::string shots_dir) : phone_(phone), shots_dir_(std::move(shots_dir)) {}

  // Runs every line; stops at a failed expect or a wrong line. After `quit` (`quit_seen` then tells) only
  // `expect` lines run.
  Status run(std::istream& in, const std::string& source_name);
  // One line; `line_number` only for messages.
  Status line(const std::string& text, int line_number);
  bool quit_seen() const { return quit_; }

 private:
  Phone& phone_;
  std::string shots_dir_;
  bool quit_ = false;
};

}  // namespace phonesim
