// The remote protocol's framing: "$payload#checksum" packets with '}' escapes and run-length replies, acks, and the
// interrupt byte. Bytes come in any pieces; nothing here trusts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phonesim::gdb {

// The largest payload taken; the debugger is told (PacketSize) and never sends more.
constexpr std::size_t kMaxPacket = 0x4000;

struct Incoming {
  enum class Kind { packet, bad_checksum, overlong, interrupt, ack, nak } kind;
  std::string payload;  // unescaped; for `packet` only
};

class PacketReader {
 public:
  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next complete thing in what was fed, or nothing until more bytes come.
  std::optional<Incoming> next();

 private:
  void compact();
  enum class State { idle, body, escape, check } state_ = State::idle;
  std::string pending_;
  std::size_t used_ = 0;
  std::string payload_;
  std::uint8_t sum_ = 0;
  int check_ = -1;  // the checksum's first digit, shifted; above 0xFF when it was no digit
  bool overlong_ = false;
};

// "$payload#cs" with the characters the protocol reserves escaped and long runs encoded.
std::string frame(std::string_view payload);

std::string to_hex(const std::uint8_t* bytes, std::size_t size);
// Pairs of hex digits; nothing when a character is not one or a digit is left over.
std::optional<std::string> from_hex(std::string_view text);

}  // namespace phonesim::gdb
