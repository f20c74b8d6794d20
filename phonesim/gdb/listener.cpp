#include "phonesim/gdb/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace phonesim::gdb {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars on an unsigned takes no sign or space, so "-1" and " 1" fail at the start, "12a"
  // stops before 'a', and a number too big for unsigned gives an error.
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

Listener::Listener(std::uint16_t port) : port_(port) { listen_on_port(); }

bool Listener::listen_on_port() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    why_ = std::strerror(errno);
    return false;
  }
  const int yes = 1;
  // Lets the port be bound again while a closed connection on it still lingers in TIME_WAIT.
  setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  // The debugger reads and writes the phone's memory: nobody but this machine may reach it.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Backlog 1 (one debugger); getsockname then fills `address` with the port actually bound.
  socklen_t size = sizeof address;
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket_, 1) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    why_ = std::strerror(errno);
    ::close(socket_);
    socket_ = -1;
    return false;
  }
  // A requested 0 becomes the system's choice here, so listen_again() rebinds that same number.
  port_ = ntohs(address.sin_port);
  return true;
}

Listener::~Listener() {
  if (socket_ >= 0) ::close(socket_);
}

int Listener::accept_one() { return take_connection(true); }

int Listener::accept_waiting() { return take_connection(false); }

void Listener::listen_again() {
  // A first listen on port 0 that failed leaves port_ at 0, and no retry is made.
  if (socket_ < 0 && port_ != 0) listen_on_port();
}

int Listener::take_connection(bool wait) {
  if (socket_ < 0) return -1;
  if (!wait) {
    pollfd waiting{socket_, POLLIN, 0};
    // A zero timeout returns at once; anything but one ready descriptor means nobody is waiting.
    if (::poll(&waiting, 1, 0) != 1) return -1;
  }
  int connection;
  do connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  while (connection < 0 && errno == EINTR);
  // A failed poll-driven accept keeps listening; a failed blocking accept still closes the socket
  // and returns -1.
  if (connection < 0 && !wait) return -1;
  ::close(socket_);
  // Once closed, connects to the port are refused while this debugger stays attached.
  socket_ = -1;
  if (connection >= 0) {
    // Packets are small and answered one by one: sent at once, not gathered.
    const int yes = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }
  return connection;
}

}  // namespace phonesim::gdb
