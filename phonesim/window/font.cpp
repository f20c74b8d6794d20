/*
 * Reads a hex-format bitmap font into a map from code point to glyph, and measures UTF-8 text
 * against it. parse splits the text into lines, accepting CRLF endings. It stores each line that
 * parse_line accepts, and a later line for the same code replaces an earlier one. Other lines are
 * dropped without notice. decode_utf8 turns text into the code points that width looks up.
 */
#include "phonesim/window/font.h"

#include <fstream>
#include <iterator>

namespace phonesim::window {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One "CODE:BITS" line; false when it is not one.
bool parse_line(std::string_view line, char32_t& code, Glyph& glyph) {
  const auto colon = line.find(':');
  // The code must be one to six hex digits before the colon.
  if (colon == 0 || colon == std::string_view::npos || colon > 6) return false;
  code = 0;
  for (char c : line.substr(0, colon)) {
    const int d = hex_digit(c);
    if (d < 0) return false;
    code = code * 16 + static_cast<char32_t>(d);
  }
  const std::string_view bits = line.substr(colon + 1);
  // 32 digits are 16 rows of 8 pixels and 64 digits are 16 rows of 16; any other length is
  // rejected.
  const int digits_per_row = bits.size() == 32 ? 2 : bits.size() == 64 ? 4 : 0;
  if (!digits_per_row) return false;
  glyph.width = digits_per_row * 4;
  for (int row = 0; row < Glyph::kHeight; ++row) {
    unsigned value = 0;
    for (int i = 0; i < digits_per_row; ++i) {
      const int d = hex_digit(bits[std::size_t(row * digits_per_row + i)]);
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    // Each row is shifted so that its leftmost pixel sits in bit 15: the 8-pixel row 0x81 becomes
    // 0x8100.
    glyph.rows[row] = static_cast<std::uint16_t>(value << (16 - glyph.width));
  }
  return true;
}

}  // namespace

bool Font::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  parse(text);
  return true;
}

void Font::parse(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    char32_t code;
    Glyph glyph{};
    if (parse_line(line, code, glyph)) glyphs_[code] = glyph;
    start = end + 1;
  }
}

const Glyph* Font::glyph(char32_t c) const {
  auto it = glyphs_.find(c);
  return it == glyphs_.end() ? nullptr : &it->second;
}

int Font::width(std::string_view utf8) const {
  int total = 0;
  for (char32_t c : decode_utf8(utf8)) {
    const Glyph* g = glyph(c);
    if (!g) g = glyph(U'?');
    // A character that has neither its own glyph nor a question mark counts as zero pixels.
    total += g ? g->width : 0;
  }
  return total;
}

std::u32string decode_utf8(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // extra is the number of continuation bytes that the lead byte announces, and -1 for a stray
    // continuation byte or a lead of 0xF8 or above.
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    // The whole sequence must lie inside the text; a truncated one at the end yields U+FFFD, and
    // decoding resumes at the next byte.
    bool ok = extra >= 0 && i + std::size_t(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
      ok = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    if (ok) {
      out += c;
      i += std::size_t(extra) + 1;
    } else {
      out += U'\uFFFD';
      ++i;
    }
  }
  return out;
}

}  // namespace phonesim::window
