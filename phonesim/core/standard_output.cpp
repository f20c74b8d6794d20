#include "phonesim/core/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace phonesim {

namespace {

// How long a printed line may wait before the writer thread writes it out.
constexpr std::chrono::milliseconds kLongestWait{50};

// Writes bytes [from, to) of `bytes` to standard output; how far it got.
std::size_t write_bytes(const char* bytes, std::size_t from, std::size_t to) {
  while (from < to) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + from, to - from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    from += static_cast<std::size_t>(n);
  }
  return from;
}

class Output {
 public:
  ~Output() {
    {
      std::lock_guard hold(lock_);
      closing_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    write_out();
  }

  void print(std::string_view line) {
    std::lock_guard hold(lock_);
    if (!writer_.joinable()) writer_ = std::thread([this] { keep_writing(); });
    if (used_ + line.size() + 1 > sizeof bytes_) write_all();
    if (line.size() + 1 > sizeof bytes_) {
      write_bytes(line.data(), 0, line.size());
      write_bytes("\n", 0, 1);
      return;
    }
    // The line whole before `used_` takes it in: a signal handler writes out whole lines only.
    std::memcpy(bytes_ + used_, line.data(), line.size());
    bytes_[used_ + line.size()] = '\n';
    used_ = used_ + line.size() + 1;
  }

  void write_out() {
    std::lock_guard hold(lock_);
    write_all();
  }

  void write_out_in_signal() { written_ = write_bytes(bytes_, written_, used_); }

 private:
  // With lock_ held. A handler that interrupts this writes out only what it has not written yet.
  void write_all() {
    written_ = write_bytes(bytes_, written_, used_);
    // A write that fails (standard output closed) drops what waits, as a full disk would.
    used_ = 0;
    written_ = 0;
  }

  void keep_writing() {
    std::unique_lock hold(lock_);
    while (!closing_) {
      wake_.wait_for(hold, kLongestWait, [this] { return closing_; });
      // Only what the printing thread does not change: the bytes after `written_` stay where they are.
      if (written_ < used_) written_ = write_bytes(bytes_, written_, used_);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  bool closing_ = false;
  char bytes_[1 << 16];
  // Whole lines in [written_, used_) wait; what lies before written_ is out. Lock-free, for signal handlers.
  std::atomic<std::size_t> used_{0};
  std::atomic<std::size_t> written_{0};
  std::thread writer_;
};

Output output;

void write_out_and_end(int signal) {
  output.write_out_in_signal();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void print_line(std::string_view line) { output.print(line); }

void write_out_standard_output() { output.write_out(); }

void write_out_standard_output_in_signal() { output.write_out_in_signal(); }

void write_out_standard_output_on_fatal_signals() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    struct sigaction action {};
    action.sa_handler = write_out_and_end;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace phonesim
