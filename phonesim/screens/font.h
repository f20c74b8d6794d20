// The display's glyphs: GNU Unifont, 8 or 16 pixels wide and 16 high, for every character of the basic
// multilingual plane, so that Cyrillic, Latin-2 and CJK labels show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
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

  // A Unifont .hex file, read when a glyph is first asked for (most runs of phonesim draw no text, and reading the
  // font is a fifth of a short run); a missing or unreadable file leaves every glyph blank.
  explicit Font(std::string hex_path);
  // Reads the lines of a .hex file from an open stream; lines that are not glyphs are passed over.
  explicit Font(std::FILE* hex);
  // The font of the installed Unifont, read once per process.
  static const Font& unifont();

  const Glyph& glyph(char16_t c) const { return glyphs()[c]; }
  // Advance in pixels: a blank glyph keeps the width of a narrow one, so that missing characters still take room.
  int advance(char16_t c) const {
    const int width = glyph(c).width;
    return width ? width : 8;
  }
  int width(std::u16string_view text) const;
  bool loaded() const {
    glyphs();
    return loaded_;
  }

 private:
  const std::vector<Glyph>& glyphs() const;
  // Read once, by whichever asks first: the fields below are filled then.
  void read(std::FILE* hex) const;
  void read_line(std::string_view line) const;
  std::string hex_path_;
  mutable std::once_flag read_once_;
  mutable std::vector<Glyph> glyphs_;
  mutable bool loaded_ = false;
};

}  // namespace phonesim
