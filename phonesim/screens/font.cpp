/*
 * Loads Unifont .hex glyphs into a table of 65536 entries, one per UTF-16 code unit, filled once
 * under a once_flag: the stream constructor reads at construction, the path constructor waits
 * until glyphs() is first called. read takes in the whole stream, splits it at line feeds and
 * hands each line to read_line, which parses a code and 16 rows and stores the glyph. Lines that
 * fail to parse leave their entry blank (width 0). loaded_ is set only by read, so a missing file
 * gives a blank table with loaded() false.
 */
#include "phonesim/screens/font.h"

#include <array>
#include <cstdio>
#include <utility>

namespace phonesim {

namespace {

// Where Debian's unifont package puts the font.
constexpr const char* kUnifontPath = "/usr/share/unifont/unifont.hex";

// Each byte's value as a hex digit, or -1: the whole font is 2 MB of them, read at every start.
constexpr std::array<std::int8_t, 256> kHexDigits = [] {
  std::array<std::int8_t, 256> digits{};
  digits.fill(-1);
  for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) digits['A' + c] = digits['a' + c] = static_cast<std::int8_t>(10 + c);
  return digits;
}();

int hex_digit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

}  // namespace

Font::Font(std::string hex_path) : hex_path_(std::move(hex_path)) {}

Font::Font(std::FILE* hex) {
  // Using up the flag here keeps glyphs() from ever trying to open the empty hex_path_.
  std::call_once(read_once_, [&] { read(hex); });
}

const std::vector<Font::Glyph>& Font::glyphs() const {
  std::call_once(read_once_, [this] {
    std::FILE* file = std::fopen(hex_path_.c_str(), "r");
    // A missing file still fills the table, so glyph(c) always indexes a valid entry.
    if (!file) return glyphs_.assign(0x10000, Glyph{});
    read(file);
    std::fclose(file);
  });
  return glyphs_;
}

void Font::read(std::FILE* file) const {
  glyphs_.assign(0x10000, Glyph{});
  std::string text;
  char chunk[1 << 16];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
  // A last line without a line feed ends at npos and is still parsed.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    read_line(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  loaded_ = true;
}

void Font::read_line(std::string_view line) const {
  // "XXXX:" then 32 hex digits (8 wide) or 64 (16 wide); anything else is no glyph.
  const std::size_t colon = line.find(':');
  // npos is above 4 and is rejected with the rest; at most four hex digits keep code below
  // 0x10000, inside the table.
  if (colon == 0 || colon > 4) return;
  unsigned code = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    const int digit = hex_digit(line[i]);
    if (digit < 0) return;
    code = code << 4 | static_cast<unsigned>(digit);
  }
  std::string_view bits = line.substr(colon + 1);
  if (!bits.empty() && bits.back() == '\r') bits.remove_suffix(1);
  if (bits.size() != 32 && bits.size() != 64) return;
  Glyph glyph{};
  // 32 digits give 2 per row and width 8; 64 give 4 per row and width 16.
  const int per_row = static_cast<int>(bits.size() / kHeight);
  glyph.width = static_cast<std::uint8_t>(per_row * 4);
  for (int row = 0; row < kHeight; ++row) {
    unsigned value = 0;
    for (int d = 0; d < per_row; ++d) {
      const int digit = hex_digit(bits[row * per_row + d]);
      // A bad digit drops the whole line, since the glyph is stored only after all rows parse.
      if (digit < 0) return;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    // A narrow row moves to the high byte: "3C" becomes 0x3C00, leftmost bit first like the wide
    // ones.
    glyph.rows[row] = static_cast<std::uint16_t>(per_row == 2 ? value << 8 : value);
  }
  // A later line for the same code replaces the earlier one.
  glyphs_[code] = glyph;
}

const Font& Font::unifont() {
  // Constructed once per process; the file itself is read only at the first glyph lookup.
  static const Font font(kUnifontPath);
  return font;
}

int Font::width(std::u16string_view text) const {
  int total = 0;
  for (char16_t c : text) total += advance(c);
  return total;
}

}  // namespace phonesim
