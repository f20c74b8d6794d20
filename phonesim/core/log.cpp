/*
 * Builds the log's lines: each event gets the current tick in front, is made a single line, then
 * printed, handed to the listener and watcher, and kept for matching.
 */
#include "phonesim/core/log.h"

#include "phonesim/core/standard_output.h"

namespace phonesim {

void Log::event(std::string_view text) {
  std::string line = std::to_string(tick_);
  line += ' ';
  line += text;
  raw(line);
}

void Log::raw(std::string_view line) {
  std::string copy = one_line(line);
  if (!quiet_) print_line(copy);
  // The listener and watcher see every line even when the log is quiet.
  if (listener_) listener_(copy);
  if (watcher_) watcher_(copy);
  if (!quiet_ && keep_) pending_.push_back(std::move(copy));
}

void Log::flush() { write_out_standard_output(); }

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A line feed (0x0A) becomes the four characters \x0A: high nibble, then low.
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace phonesim
