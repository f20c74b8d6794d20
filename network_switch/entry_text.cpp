#include "network_switch/entry_text.h"

namespace drennow {

namespace {
// The firmware's code lies at 0xA0000000 and up on these phones.
constexpr char kFirstDigit = 'A';
constexpr char kSecondDigit = '0';
constexpr int kDigits = 8;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
}  // namespace

unsigned chr2num(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  return 0;
}

// A path ("0:\...") or a file name with an extension holds a character that is no hexadecimal digit, so the digit
// test refuses them with the rest.
std::uint32_t entry_address(const char* text) {
  if (!text) return 0;
  if ((text[0] != kFirstDigit && text[0] != kFirstDigit + ('a' - 'A')) || text[1] != kSecondDigit) return 0;
  std::uint32_t value = 0;
  for (int i = 0; i < kDigits; ++i) {
    if (!is_hex_digit(text[i])) return 0;
    value = value * 16 + chr2num(text[i]);
  }
  return text[kDigits] == 0 ? value : 0;
}

}  // namespace drennow
