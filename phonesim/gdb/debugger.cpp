#include "phonesim/gdb/debugger.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace phonesim::gdb {

Debugger::~Debugger() { hang_up(); }

void Debugger::hang_up() {
  if (connection_ < 0) return;
  ::close(connection_);
  connection_ = -1;
  listener_.listen_again();
}

bool Debugger::write_all(const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

Resume Debugger::attach() {
  connection_ = listener_.accept_one();
  if (connection_ < 0) return Resume::detach;
  return serve({});
}

Resume Debugger::stopped(const Stop& stop) {
  if (connection_ < 0) return Resume::detach;
  // A debugger that connected while the processor ran asks where it stands: a trap, with the images placed so far
  // to read.
  const bool announce = !std::exchange(unannounced_, false);
  std::string announced = session_.stopped(announce ? stop : Stop{kSigTrap, true});
  if (!announce) announced.clear();
  return serve(std::move(announced));
}

Resume Debugger::serve(std::string out) {
  char buffer[4096];
  // Bytes of an earlier read may hold the next request already: they are served before the socket is read.
  std::string_view input;
  for (;;) {
    const std::optional<Resume> resume = session_.receive(input, out);
    // The port takes the next debugger before this one reads that it detached: it may connect again at once.
    if (resume == Resume::detach) listener_.listen_again();
    if (!out.empty() && !write_all(out)) break;
    out.clear();
    if (resume) {
      if (*resume == Resume::detach || *resume == Resume::kill) hang_up();
      return *resume;
    }
    ssize_t n;
    do n = ::recv(connection_, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) break;
    input = std::string_view(buffer, static_cast<std::size_t>(n));
  }
  hang_up();
  return Resume::detach;
}

bool Debugger::time_to_look() {
  // A poll is a system call, and the processor asks thousands of times a second: the socket is looked at once
  // in a while, far sooner than a person notices.
  const auto now = std::chrono::steady_clock::now();
  if (now < next_poll_) return false;
  next_poll_ = now + kPollEvery;
  return true;
}

bool Debugger::take_new_connection() {
  connection_ = listener_.accept_waiting();
  if (connection_ < 0) return false;
  session_.restart();
  unannounced_ = true;
  return true;
}

bool Debugger::connected_meanwhile() { return connection_ < 0 && time_to_look() && take_new_connection(); }

bool Debugger::interrupted() {
  if (!time_to_look()) return connection_ >= 0 && session_.take_interrupt();
  if (connection_ < 0) return take_new_connection();
  pollfd waiting{connection_, POLLIN, 0};
  // One buffer a poll at most: what a debugger streams while the processor runs is read as fast as it runs.
  if (::poll(&waiting, 1, 0) == 1) {
    char buffer[4096];
    const ssize_t n = ::recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) {
      // The debugger went away while the processor ran: it runs on, detached.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) hang_up();
      return false;
    }
    std::string out;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    const std::optional<Resume> resume = session_.receive_running(bytes, out);
    if (resume == Resume::detach) listener_.listen_again();
    if (!out.empty()) write_all(out);
    if (resume == Resume::detach) {
      hang_up();
      return true;
    }
  }
  return session_.take_interrupt();
}

void Debugger::exited(int status) {
  if (connection_ < 0) return;
  write_all(session_.exited(status));
  hang_up();
}

}  // namespace phonesim::gdb
