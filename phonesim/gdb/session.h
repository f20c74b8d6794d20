// One debugger's conversation with the target: packets in, replies out, with no input or output of its own, so
// that the listener, the tests and the fuzz target drive it alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "phonesim/gdb/packets.h"
#include "phonesim/gdb/target.h"

namespace phonesim::gdb {

// Signals as the debugger numbers them.
constexpr int kSigInt = 2;
constexpr int kSigIll = 4;
constexpr int kSigTrap = 5;
constexpr int kSigBus = 7;
constexpr int kSigSegv = 11;

// Why the target stands still.
struct Stop {
  int signal = kSigTrap;
  // Images were placed or freed: the debugger reads the library list again and goes on by itself.
  bool libraries_changed = false;
};

// What the debugger asked the target to do once it leaves the stop.
enum class Resume { go, step, detach, kill };

class Session {
 public:
  explicit Session(Target& target) : target_(target) {}

  // Bytes from the debugger while the target stands still; what to send back is appended to `out`. When a packet
  // asks the target to run, the request is returned and the bytes after it wait for the next call. An interrupt
  // byte here is late (the target stopped already) and dropped.
  std::optional<Resume> receive(std::string_view bytes, std::string& out);
  // Bytes from the debugger while the target runs: an interrupt byte is kept for take_interrupt(), a detach is
  // answered and returned, and every other packet is dropped unanswered (a stop reply now would be an old one).
  // Nothing waits for the stop, so what the debugger streams meanwhile costs no memory.
  std::optional<Resume> receive_running(std::string_view bytes, std::string& out);
  // The target stopped: the stop reply for a debugger that waits for one.
  std::string stopped(const Stop& stop);
  // The phone's run ended with `status`.
  std::string exited(int status);
  // Whether the interrupt byte came while the target ran (taken once).
  bool take_interrupt();
  // A new debugger connected: framing, acks and interrupts start afresh; the stop it asks about stays.
  void restart();

 private:
  // The reply to one packet; a run request goes to `resume` and is answered later by a stop reply.
  std::string reply(const std::string& packet, std::optional<Resume>& resume);
  std::string query(const std::string& packet);
  std::string transfer(std::string_view object, std::string_view annex, std::string_view range);
  std::string read_registers();
  std::string write_registers(std::string_view hex);
  std::string read_memory(std::string_view request);
  std::string write_memory(std::string_view request, bool binary);
  std::string breakpoint(std::string_view request, bool insert);
  std::optional<Resume> run(std::string_view request, bool vcont);
  void send(std::string& out, const std::string& payload);
  // Sends `framed` as the packet a NAK asks for again.
  std::string& remember(std::string framed);
  // A NAK repeats the last packet this many times at most: a debugger that keeps refusing it gets no more bytes.
  static constexpr int kMaxResends = 3;

  Target& target_;
  PacketReader reader_;
  bool acks_ = true;
  bool interrupted_ = false;
  std::string last_sent_;
  int resends_ = 0;
  std::string last_stop_ = "S05";
};

}  // namespace phonesim::gdb
