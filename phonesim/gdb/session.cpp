#include "phonesim/gdb/session.h"

#include <algorithm>
#include <cstdio>

#include "phonesim/gdb/descriptions.h"

namespace phonesim::gdb {

namespace {

constexpr char kError[] = "E01";
// One process with one thread: the phone's processor.
constexpr char kThread[] = "1";

// A 32-bit number in hex, the whole text of it.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "ADDR,LENGTH" as in m, M, X and the offsets of qXfer.
bool parse_range(std::string_view text, std::uint32_t& address, std::uint32_t& length) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const auto a = parse_hex(text.substr(0, comma));
  const auto l = parse_hex(text.substr(comma + 1));
  if (!a || !l) return false;
  address = *a;
  length = *l;
  return true;
}

// Registers travel in the target's byte order, little-endian.
std::string word_hex(std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return to_hex(bytes, 4);
}

std::optional<std::uint32_t> hex_word(std::string_view hex) {
  const auto bytes = hex.size() == 8 ? from_hex(hex) : std::nullopt;
  if (!bytes) return std::nullopt;
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>((*bytes)[static_cast<std::size_t>(i)]);
  return value;
}

// The most a memory read returns: its hex must fit a packet.
constexpr std::uint32_t kMaxRead = (kMaxPacket - 16) / 2;

}  // namespace

std::optional<Resume> Session::receive(std::string_view bytes, std::string& out) {
  reader_.feed(bytes);
  while (auto incoming = reader_.next()) {
    switch (incoming->kind) {
      case Incoming::Kind::interrupt:
      case Incoming::Kind::ack: break;
      case Incoming::Kind::nak:
        if (acks_ && resends_ < kMaxResends) {
          ++resends_;
          out += last_sent_;
        }
        break;
      case Incoming::Kind::bad_checksum:
        if (acks_) out += '-';
        break;
      case Incoming::Kind::overlong:
        if (acks_) out += '+';
        send(out, kError);
        break;
      case Incoming::Kind::packet: {
        if (acks_) out += '+';
        std::optional<Resume> resume;
        std::string answer = reply(incoming->payload, resume);
        // A run request is answered by the stop to come; a detach or vKill at once.
        if (!resume || !answer.empty()) send(out, answer);
        if (incoming->payload == "QStartNoAckMode") acks_ = false;
        if (resume) return resume;
        break;
      }
    }
  }
  return std::nullopt;
}

std::optional<Resume> Session::receive_running(std::string_view bytes, std::string& out) {
  reader_.feed(bytes);
  while (auto incoming = reader_.next()) {
    if (incoming->kind == Incoming::Kind::interrupt) interrupted_ = true;
    if (incoming->kind != Incoming::Kind::packet) continue;
    if (acks_) out += '+';
    if (incoming->payload.starts_with("D")) {
      send(out, "OK");
      return Resume::detach;
    }
  }
  return std::nullopt;
}

void Session::send(std::string& out, const std::string& payload) { out += remember(frame(payload)); }

std::string& Session::remember(std::string framed) {
  last_sent_ = std::move(framed);
  resends_ = 0;
  return last_sent_;
}

std::string Session::stopped(const Stop& stop) {
  char text[32];
  std::snprintf(text, sizeof text, "T%02xthread:%s;", stop.signal & 0xFF, kThread);
  last_stop_ = text;
  if (stop.libraries_changed) last_stop_ += "library:;";
  interrupted_ = false;  // the stop it asked for, or one before it
  return remember(frame(last_stop_));
}

std::string Session::exited(int status) {
  char text[8];
  std::snprintf(text, sizeof text, "W%02x", status & 0xFF);
  return remember(frame(text));
}

void Session::restart() {
  reader_ = PacketReader();
  acks_ = true;
  interrupted_ = false;
  last_sent_.clear();
  resends_ = 0;
}

bool Session::take_interrupt() {
  const bool was = interrupted_;
  interrupted_ = false;
  return was;
}

std::string Session::reply(const std::string& packet, std::optional<Resume>& resume) {
  if (packet.empty()) return {};
  const std::string_view rest = std::string_view(packet).substr(1);
  switch (packet[0]) {
    case '?': return last_stop_;
    case 'g': return read_registers();
    case 'G': return write_registers(rest);
    case 'p': {
      const auto number = parse_hex(rest);
      if (!number || *number >= kRegisterCount) return kError;
      return word_hex(target_.read_register(static_cast<int>(*number)));
    }
    case 'P': {
      const auto equals = rest.find('=');
      const auto number = parse_hex(rest.substr(0, equals));
      const auto value = equals == std::string_view::npos ? std::nullopt : hex_word(rest.substr(equals + 1));
      if (!number || *number >= kRegisterCount || !value) return kError;
      target_.write_register(static_cast<int>(*number), *value);
      return "OK";
    }
    case 'm': return read_memory(rest);
    case 'M': return write_memory(rest, false);
    case 'X': return write_memory(rest, true);
    case 'Z': return breakpoint(rest, true);
    case 'z': return breakpoint(rest, false);
    case 'c':
    case 'C':
    case 's':
    case 'S':
      resume = run(packet, false);
      return resume ? std::string() : kError;
    case 'D':
      resume = Resume::detach;
      return "OK";
    case 'k':
      resume = Resume::kill;
      return {};
    case 'H':
    case 'T': return "OK";
    case 'q':
    case 'Q': return query(packet);
    case 'v':
      if (packet == "vCont?") return "vCont;c;C;s;S";
      if (packet.starts_with("vCont;")) {
        resume = run(rest.substr(5), true);
        return resume ? std::string() : kError;
      }
      if (packet.starts_with("vKill")) {
        resume = Resume::kill;
        return "OK";
      }
      return {};
    default: return {};
  }
}

// c, C, s, S and the first action of a vCont: the one processor does what the first action says. An address to
// resume at is set as pc first; a signal to pass on is dropped, as the phone has nothing to deliver it to.
std::optional<Resume> Session::run(std::string_view request, bool vcont) {
  if (request.empty()) return std::nullopt;
  const char action = request[0];
  const bool with_signal = action == 'C' || action == 'S';
  const std::optional<Resume> resume = action == 'c' || action == 'C'   ? std::optional(Resume::go)
                                       : action == 's' || action == 'S' ? std::optional(Resume::step)
                                                                         : std::nullopt;
  if (!resume) return std::nullopt;
  std::string_view rest = request.substr(1);
  // A vCont action may name the thread and be followed by more: there is one thread.
  if (vcont) rest = rest.substr(0, rest.find_first_of(";:"));
  std::string_view address = rest;
  if (with_signal) {
    const auto semicolon = rest.find(';');
    if (!parse_hex(rest.substr(0, semicolon))) return std::nullopt;
    address = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
  }
  if (!address.empty()) {
    const auto pc = parse_hex(address);
    if (!pc) return std::nullopt;
    target_.write_register(15, *pc);
  }
  return resume;
}

std::string Session::query(const std::string& packet) {
  if (packet.starts_with("qSupported")) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "PacketSize=%zx;qXfer:features:read+;qXfer:libraries:read+;QStartNoAckMode+;vContSupported+",
                  kMaxPacket);
    return text;
  }
  if (packet == "QStartNoAckMode") return "OK";
  if (packet == "qAttached") return "1";
  if (packet == "qC") return std::string("QC") + kThread;
  if (packet == "qfThreadInfo") return std::string("m") + kThread;
  if (packet == "qsThreadInfo") return "l";
  if (packet.starts_with("qSymbol")) return "OK";
  if (packet.starts_with("qXfer:")) {
    // qXfer:OBJECT:read:ANNEX:OFFSET,LENGTH
    std::string_view rest = std::string_view(packet).substr(6);
    const auto object_end = rest.find(':');
    if (object_end == std::string_view::npos) return kError;
    const std::string_view object = rest.substr(0, object_end);
    rest = rest.substr(object_end + 1);
    if (!rest.starts_with("read:")) return {};
    rest = rest.substr(5);
    const auto annex_end = rest.find(':');
    if (annex_end == std::string_view::npos) return kError;
    return transfer(object, rest.substr(0, annex_end), rest.substr(annex_end + 1));
  }
  return {};
}

std::string Session::transfer(std::string_view object, std::string_view annex, std::string_view range) {
  std::string document;
  if (object == "features") {
    if (annex != "target.xml") return "E00";
    document = target_description();
  } else if (object == "libraries") {
    document = library_list(target_.images());
  } else {
    return {};
  }
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  if (!parse_range(range, offset, length)) return kError;
  if (offset > document.size()) return kError;
  // Each reply is a packet, so a piece takes at most half of one: escapes may double it.
  const std::size_t piece = std::min<std::size_t>({std::size_t{length}, kMaxPacket / 2, document.size() - offset});
  const bool last = offset + piece >= document.size();
  return (last ? "l" : "m") + document.substr(offset, piece);
}

std::string Session::read_registers() {
  std::string out;
  for (int i = 0; i < kRegisterCount; ++i) out += word_hex(target_.read_register(i));
  return out;
}

std::string Session::write_registers(std::string_view hex) {
  if (hex.size() != kRegisterCount * 8) return kError;
  std::uint32_t values[kRegisterCount];
  for (int i = 0; i < kRegisterCount; ++i) {
    const auto value = hex_word(hex.substr(static_cast<std::size_t>(i) * 8, 8));
    if (!value) return kError;
    values[i] = *value;
  }
  for (int i = 0; i < kRegisterCount; ++i) target_.write_register(i, values[i]);
  return "OK";
}

std::string Session::read_memory(std::string_view request) {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  if (!parse_range(request, address, length) || length == 0) return kError;
  std::string bytes(std::min(length, kMaxRead), '\0');
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  const std::size_t got = target_.read_memory(address, data, bytes.size());
  if (got == 0) return kError;
  return to_hex(data, std::min(got, bytes.size()));
}

std::string Session::write_memory(std::string_view request, bool binary) {
  const auto colon = request.find(':');
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  if (colon == std::string_view::npos || !parse_range(request.substr(0, colon), address, length)) return kError;
  const std::string_view data = request.substr(colon + 1);
  const std::optional<std::string> bytes = binary ? std::optional<std::string>(data) : from_hex(data);
  if (!bytes || bytes->size() != length) return kError;
  if (length == 0) return "OK";
  const std::size_t written = target_.write_memory(address, reinterpret_cast<const std::uint8_t*>(bytes->data()), length);
  return written == length ? "OK" : kError;
}

// Z0 and z0 only: software breakpoints. Other kinds get the empty reply, so the debugger uses these.
std::string Session::breakpoint(std::string_view request, bool insert) {
  if (!request.starts_with("0,")) return {};
  std::uint32_t address = 0;
  std::uint32_t kind = 0;
  std::string_view range = request.substr(2);
  // Conditions evaluated on the target (";X...") are not offered, so none follow; the kind ends the packet.
  if (!parse_range(range, address, kind)) return kError;
  if (kind != kThumbBreakpoint && kind != kThumb2Breakpoint && kind != kArmBreakpoint) return kError;
  // The kind says which instructions the debugger breaks on: an ARM one starts on a word, a Thumb one on a half
  // word. Anywhere else the breakpoint could never be reached; the debugger is told so instead of waiting for it.
  if (insert && address % (kind == kArmBreakpoint ? 4 : 2) != 0) return kError;
  const int k = static_cast<int>(kind);
  return (insert ? target_.insert_breakpoint(address, k) : target_.remove_breakpoint(address, k)) ? "OK" : kError;
}

}  // namespace phonesim::gdb
