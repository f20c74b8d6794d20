// The debugger's side of the wire in the tests: packets as it sends them, replies as it reads them.
#pragma once

#include <cstdio>
#include <string>

namespace phonesim::gdb::testing {

// A packet as the debugger sends it: the body as given (escapes included, never runs) and its checksum.
inline std::string sent(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum = (sum + static_cast<unsigned char>(c)) & 0xFF;
  char check[3];
  std::snprintf(check, sizeof check, "%02x", sum);
  return "$" + body + "#" + check;
}

// A framed reply's payload with escapes undone and runs expanded; "(bad checksum)" when the sum is wrong.
inline std::string as_debugger_reads(const std::string& framed) {
  const auto hash = framed.rfind('#');
  const std::string body = framed.substr(1, hash - 1);
  if (sent(body) != framed.substr(0, hash + 3)) return "(bad checksum)";
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '}') {
      out += static_cast<char>(body[++i] ^ 0x20);
    } else if (body[i] == '*') {
      out.append(static_cast<std::size_t>(body[++i] - 29), out.back());
    } else {
      out += body[i];
    }
  }
  return out;
}

}  // namespace phonesim::gdb::testing
