// Where the debugger connects: a TCP port on 127.0.0.1 only, for one debugger.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phonesim::gdb {

// A port number as given on the command line, 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

class Listener {
 public:
  // Listens on 127.0.0.1:`port` (0: a free port the system picks); on failure open() is false and `why` says why.
  explicit Listener(std::uint16_t port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool open() const { return socket_ >= 0; }
  const std::string& why() const { return why_; }
  std::uint16_t port() const { return port_; }
  // Waits for the debugger and stops listening: while it is attached, a second connection is refused. The
  // connected socket, or -1.
  int accept_one();
  // A debugger that connected since listen_again(), without waiting: its socket, or -1.
  int accept_waiting();
  // The debugger went away: the port takes the next one.
  void listen_again();

 private:
  // Binds and listens on port_; false with `why_` set when it cannot.
  bool listen_on_port();
  // Takes the connection waiting, or with `wait` waits for one, and stops listening.
  int take_connection(bool wait);

  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::string why_;
};

}  // namespace phonesim::gdb
