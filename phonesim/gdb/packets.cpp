/*
 * Reads and writes the remote protocol's framing. PacketReader appends fed bytes to pending_ and
 * walks them from used_ with a four-state machine (idle, body, escape, check). It sums the raw
 * body bytes and returns one Incoming for each complete item. compact() then drops what was
 * consumed, so only the unread tail stays buffered. frame() goes the other way: it escapes,
 * run-length encodes and appends two hex checksum digits. to_hex and from_hex convert between
 * bytes and hex text.
 */
#include "phonesim/gdb/packets.h"

#include <cstdio>

namespace phonesim::gdb {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each goes out as '}' followed by the character XOR 0x20.
bool reserved(char c) { return c == '$' || c == '#' || c == '}' || c == '*'; }

// A run's repeat count travels as a printable character (29 + count); '#' and '$' would break the framing.
constexpr std::size_t kMinRun = 3;
// 97, the largest count whose character 29 + count is still '~' (126).
constexpr std::size_t kMaxRun = 126 - 29;
// '#' is 35 and '$' is 36, so counts 6 and 7 are refused.
bool count_allowed(std::size_t count) { return count + 29 != '#' && count + 29 != '$'; }

}  // namespace

std::optional<Incoming> PacketReader::next() {
  while (used_ < pending_.size()) {
    // used_ advances before any return, so the next call resumes after the item returned.
    const char c = pending_[used_++];
    switch (state_) {
      case State::idle:
        if (c == '$') {
          state_ = State::body;
          payload_.clear();
          sum_ = 0;
          overlong_ = false;
        } else if (c == '\x03') {
          // Interrupt, ack and nak bytes count only between packets; inside a body they are data.
          return Incoming{Incoming::Kind::interrupt, {}};
        } else if (c == '+') {
          return Incoming{Incoming::Kind::ack, {}};
        } else if (c == '-') {
          return Incoming{Incoming::Kind::nak, {}};
        }
        break;  // noise between packets is dropped
      case State::body:
      case State::escape:
        if (c == '#' && state_ == State::body) {
          state_ = State::check;
          check_ = -1;
          break;
        }
        if (c == '$') {  // a packet broken off: the new one counts
          payload_.clear();
          sum_ = 0;
          overlong_ = false;
          state_ = State::body;
          break;
        }
        // The checksum covers the bytes as sent, '}' escapes included, not the unescaped payload.
        sum_ = static_cast<std::uint8_t>(sum_ + static_cast<std::uint8_t>(c));
        if (state_ == State::body && c == '}') {
          state_ = State::escape;
          break;
        }
        // Past kMaxPacket the bytes are still summed and read up to '#', and the item is reported
        // as overlong instead of as a packet.
        if (payload_.size() < kMaxPacket)
          payload_ += state_ == State::escape ? static_cast<char>(c ^ 0x20) : c;
        else
          overlong_ = true;
        state_ = State::body;
        break;
      case State::check:
        if (check_ < 0) {
          // A non-hex first digit stores 0x100, which no 8-bit sum can equal. For "#3f", check_
          // becomes 0x30, and 0x30 | 0xf = 0x3f is compared with sum_.
          check_ = hex_digit(c) < 0 ? 0x100 : hex_digit(c) << 4;
          break;
        }
        state_ = State::idle;
        // Compacts before returning, since a return leaves the loop before the compact() at its
        // end.
        compact();
        if (check_ > 0xFF || hex_digit(c) < 0 || (check_ | hex_digit(c)) != sum_)
          return Incoming{Incoming::Kind::bad_checksum, {}};
        if (overlong_) return Incoming{Incoming::Kind::overlong, {}};
        return Incoming{Incoming::Kind::packet, std::move(payload_)};
    }
  }
  compact();
  return std::nullopt;
}

void PacketReader::compact() {
  pending_.erase(0, used_);
  used_ = 0;
}

std::string frame(std::string_view payload) {
  std::string body;
  for (std::size_t i = 0; i < payload.size();) {
    const char c = payload[i];
    if (reserved(c)) {
      body += '}';
      body += static_cast<char>(c ^ 0x20);
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < payload.size() && payload[i + run] == c && run - 1 < kMaxRun) ++run;
    std::size_t repeats = run - 1;
    while (repeats >= kMinRun && !count_allowed(repeats)) --repeats;
    body += c;
    // Fewer than three repeats are written plainly, one character per pass.
    if (repeats >= kMinRun) {
      body += '*';
      body += static_cast<char>(29 + repeats);
      i += repeats + 1;
    } else {
      ++i;
    }
  }
  std::uint8_t sum = 0;
  // The checksum is taken over the encoded body, escapes and run counts included.
  for (char c : body) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  char check[4];
  std::snprintf(check, sizeof check, "%02x", sum);
  return "$" + body + "#" + check;
}

std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view text) {
  // An odd length leaves a digit with no pair, so the text is refused.
  if (text.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

}  // namespace phonesim::gdb
