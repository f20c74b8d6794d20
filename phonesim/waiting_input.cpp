/*
 * Fills the stream's buffer from standard input, polling every 50 ms and calling the waiting
 * callback each time nothing has arrived.
 */
#include "phonesim/waiting_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace phonesim {

namespace {

constexpr std::chrono::milliseconds kLookEvery{50};

}  // namespace

WaitingInput::int_type WaitingInput::underflow() {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(kLookEvery.count()));
    if (ready == 0) {
      waiting_();
      continue;
    }
    const ssize_t n = ::read(STDIN_FILENO, bytes_, sizeof bytes_);
    if (n < 0 && errno == EINTR) continue;
    // End of input, or a read error other than an interrupt, ends the stream.
    if (n <= 0) return traits_type::eof();
    setg(bytes_, bytes_, bytes_ + n);
    return traits_type::to_int_type(bytes_[0]);
  }
}

}  // namespace phonesim
