// The display's glyphs: GNU Unifont, 8 or 16 pixels wide and 16 high, for every character of the basic
// multilingual plane, so that Cyrillic, Latin-2 and CJK labels show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace phonesim {

class Font {
 public:
  static constexpr int kHeight = 16;
  struct Glyph {
    std::uint16_t rows[kHeight];  // most significant bit leftmost; 8-pixel glyphs use the high byte
    std::uint8_t width;           // 0: no glyph
  };

  // Reads a Unifont .hex file; a missing or unreadable file leaves every glyph blank.
  explicit Font(const std::string& hex_path);
  // Reads the lines of a .hex file from an open stream; lines that are not glyphs are passed over.
  explicit Font(std::FILE* hex);
  // The font of the installed Unifont, read once per process.
  static const Font& unifont();

  const Glyph& glyph(char16_t c) const { return glyphs_[c]; }
  // Advance in pixels: a blank glyph keeps the width of a narrow one, so that missing characters still take room.
  int advance(char16_t c) const { return glyphs_[c].width ? glyphs_[c].width : 8; }
  int width(std::u16string_view text) const;
  bool loaded() const { return loaded_; }

 private:
  void read(std::FILE* hex);
  void read_line(std::string_view line);
  std::vector<Glyph> glyphs_;
  bool loaded_ = false;
};

}  // namespace phonesim
