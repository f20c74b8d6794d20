// The window's lettering: a bitmap font in the hex format (one "CODE:BITS" line a character, 16 rows of 8 or 16
// pixels), which covers Cyrillic and the arrows the keypad needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace phonesim::window {

// Where Debian's unifont package puts it.
inline constexpr const char* kDefaultFontPath = "/usr/share/unifont/unifont.hex";

struct Glyph {
  static constexpr int kHeight = 16;
  int width;                        // 8 or 16
  std::uint16_t rows[kHeight] = {};  // leftmost pixel in the top bit
};

class Font {
 public:
  // False when the file cannot be read; malformed lines are skipped.
  bool load(const std::string& path);
  // Reads glyphs from hex-format text.
  void parse(std::string_view text);
  const Glyph* glyph(char32_t c) const;
  // Width in pixels of a UTF-8 text.
  int width(std::string_view utf8) const;

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// Code points of a UTF-8 text; a broken sequence yields U+FFFD for its first byte.
std::u32string decode_utf8(std::string_view utf8);

}  // namespace phonesim::window
