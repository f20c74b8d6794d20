// Standard input for a script that a person types or a program pipes in, read as it comes. While no line is there
// the phone is not stuck in the read: `waiting` is called every 50 ms (a debugger that connected meanwhile is served).
#pragma once

#include <functional>
#include <streambuf>

namespace phonesim {

class WaitingInput : public std::streambuf {
 public:
  explicit WaitingInput(std::function<void()> waiting) : waiting_(std::move(waiting)) {}

 protected:
  int_type underflow() override;

 private:
  std::function<void()> waiting_;
  char bytes_[4096];
};

}  // namespace phonesim
