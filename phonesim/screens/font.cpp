#include "phonesim/screens/font.h"

#include <cstdio>
#include <cstring>

namespace phonesim {

namespace {

// Where Debian's unifont package puts the font.
constexpr const char* kUnifontPath = "/usr/share/unifont/unifont.hex";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Font::Font(const std::string& hex_path) : glyphs_(0x10000, Glyph{}) {
  std::FILE* file = std::fopen(hex_path.c_str(), "r");
  if (!file) return;
  read(file);
  std::fclose(file);
}

Font::Font(std::FILE* hex) : glyphs_(0x10000, Glyph{}) { read(hex); }

void Font::read(std::FILE* file) {
  char line[160];
  while (std::fgets(line, sizeof line, file)) {
    // "XXXX:" then 32 hex digits (8 wide) or 64 (16 wide).
    char* colon = std::strchr(line, ':');
    if (!colon) continue;
    unsigned long code = std::strtoul(line, nullptr, 16);
    if (code > 0xFFFF) continue;
    const char* bits = colon + 1;
    std::size_t digits = 0;
    while (hex_digit(bits[digits]) >= 0) ++digits;
    if (digits != 32 && digits != 64) continue;
    Glyph& glyph = glyphs_[code];
    const int per_row = static_cast<int>(digits / kHeight);
    glyph.width = static_cast<std::uint8_t>(per_row * 4);
    for (int row = 0; row < kHeight; ++row) {
      unsigned value = 0;
      for (int d = 0; d < per_row; ++d) value = value << 4 | static_cast<unsigned>(hex_digit(bits[row * per_row + d]));
      glyph.rows[row] = static_cast<std::uint16_t>(per_row == 2 ? value << 8 : value);
    }
  }
  loaded_ = true;
}

const Font& Font::unifont() {
  static const Font font(kUnifontPath);
  return font;
}

int Font::width(std::u16string_view text) const {
  int total = 0;
  for (char16_t c : text) total += advance(c);
  return total;
}

}  // namespace phonesim
