/*
 * Tests the window's lettering, text wrapping, pixel scaling and key layout against a small hex
 * font read from a string in memory. The font tests share one Font through a function-local
 * static. Each test checks exact widths or pixels traced from the glyphs' few set bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/services_screens.h"
#include "phonesim/screens/font.h"
#include "phonesim/window/canvas.h"
#include "phonesim/window/layout.h"

namespace phonesim::window {
namespace {

// "A" 8 wide with only its top-left pixel and bottom-right pixel set; "Ж" 16 wide with its first column set.
constexpr const char* kHexFont =
    "0041:80000000000000000000000000000001\n"
    "0416:8000800080008000800080008000800080008000800080008000800080008000\n"
    "0042:short\n"
    "zz43:80000000000000000000000000000001\n"
    "003F:FF000000000000000000000000000000\r\n";

// The font of kHexFont, read once for all the tests.
const Font& hex_font() {
  struct Stream {
    std::FILE* file = fmemopen(const_cast<char*>(kHexFont), std::strlen(kHexFont), "r");
    ~Stream() { std::fclose(file); }
  };
  // Declared before the font, the stream is built first and closed only after the font is
  // destroyed, so the FILE outlives the font.
  static const Stream stream;
  static const Font font(stream.file);
  return font;
}

// B's line is too short and C's code is not hex, so both come out 0 wide; a missing character is
// measured as the question mark.
TEST(Font, ReadsNarrowAndWideGlyphsAndSkipsBrokenLines) {
  const Font& font = hex_font();
  EXPECT_EQ(font.glyph(u'A').width, 8);
  EXPECT_EQ(font.glyph(u'A').rows[0], 0x8000);
  EXPECT_EQ(font.glyph(u'A').rows[15], 0x0100);
  EXPECT_EQ(font.glyph(u'Ж').width, 16);
  EXPECT_EQ(font.glyph(u'B').width, 0);
  EXPECT_EQ(font.glyph(u'C').width, 0);
  // Missing characters take the question mark's room.
  EXPECT_EQ(text_width(font, "AЖB"), 8 + 16 + 8);
}

TEST(Font, DrawsBrokenUtf8AsQuestionMarks) {
  const Font& font = hex_font();
  // Each broken byte becomes one question mark, and what follows a broken sequence is still read.
  EXPECT_EQ(text_width(font, "AЖ"), 8 + 16);
  EXPECT_EQ(text_width(font, "A\xD0"), 8 + 8);
  // \xE2 opens a three-byte sequence that Ж's lead byte cuts short, so \xE2 and \x82 each become
  // one question mark.
  EXPECT_EQ(text_width(font, "\xE2\x82Ж"), 8 + 8 + 16);
  Canvas canvas(40, 20);
  // The literal is split so that \xFF and A are not read as one hex escape; text returns the x
  // after the last glyph, 0 + 8 + 8.
  EXPECT_EQ(canvas.text(font, 0, 0, "\xFF" "A", 0xFFFFFF, 40), 16);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.at(x, 0), 0xFFFFFFu) << "the question mark's top row, at " << x;
  EXPECT_EQ(canvas.at(8, 0), 0xFFFFFFu) << "the A after it";
  EXPECT_EQ(canvas.at(15, 15), 0xFFFFFFu);
}

TEST(Canvas, TextLandsWhereItIsAskedAndStopsAtTheRightEdge) {
  const Font& font = hex_font();
  Canvas canvas(40, 20);
  EXPECT_EQ(canvas.text(font, 2, 1, "AA", 0xFF0000, 40), 18);
  EXPECT_EQ(canvas.at(2, 1), 0xFF0000u);
  EXPECT_EQ(canvas.at(9, 16), 0xFF0000u);
  EXPECT_EQ(canvas.at(3, 1), 0u);
  // A second A would end at 46, past the limit of 40, so drawing stops after the first one, at 38.
  EXPECT_EQ(canvas.text(font, 30, 0, "AA", 0x00FF00, 40), 38) << "the second A does not fit";
}

TEST(Canvas, WrapsTextAtBlanksToTheWidth) {
  const Font& font = hex_font();  // every character 8 wide but Ж
  EXPECT_EQ(wrapped(font, "AA AA AAA", 40), (std::vector<std::string>{"AA AA", "AAA"}));
  // At 8 per character a seven-letter word is 56 wide; it stays whole on its own line rather than
  // being cut.
  EXPECT_EQ(wrapped(font, "AAAAAAA A", 40), (std::vector<std::string>{"AAAAAAA", "A"}));
  EXPECT_EQ(wrapped(font, "Ж AЖ", 48), (std::vector<std::string>{"Ж AЖ"}));  // the wide letter counts twice
  EXPECT_TRUE(wrapped(font, "", 40).empty());
}

TEST(Canvas, ScalesTheDisplayPixelForPixel) {
  const std::uint32_t frame[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  Canvas canvas(10, 8);
  // Scale 3 makes the 3 x 2 frame 9 x 6 at (1, 1): offset (4, 5) from that corner maps to frame[1
  // * 3 + 1], which is 5.
  canvas.blit_scaled(frame, 3, 2, 1, 1, 3);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(canvas.at(1 + x, 1 + y), frame[(y / 3) * 3 + x / 3]) << x << "," << y;
  EXPECT_EQ(canvas.at(0, 0), 0u);
  Canvas small(5, 5);
  small.blit_scaled(frame, 3, 2, 0, 0, 2);  // 6 wide: does not fit, draws nothing
  EXPECT_EQ(small.at(0, 0), 0u);
}

TEST(Layout, KeysSitBelowTheDisplayApartAndInsideTheWindow) {
  for (int desk : {600, 768, 1024, 1440}) {
    const Layout l = Layout::make(Layout::kDisplayWidth, Layout::kDisplayHeight, desk);
    EXPECT_GE(l.scale, 2);
    EXPECT_EQ(l.display.w, Layout::kDisplayWidth * l.scale);
    ASSERT_EQ(l.keys.size(), 21u) << "soft keys, joystick, green and red keys, twelve digit keys";
    for (int code : {fw::kKeyGreen, fw::kKeyRed})
      EXPECT_TRUE(std::any_of(l.keys.begin(), l.keys.end(), [code](const DrawnKey& k) { return k.code == code; }));
    for (std::size_t i = 0; i < l.keys.size(); ++i) {
      const Rect& r = l.keys[i].rect;
      EXPECT_GE(r.y, l.display.y + l.display.h);
      EXPECT_LE(r.y + r.h, l.height);
      // key_at must return this very key at its centre, so no earlier key's rectangle covers that
      // point.
      EXPECT_EQ(l.key_at(r.x + r.w / 2, r.y + r.h / 2), &l.keys[i]);
    }
    EXPECT_LE(l.log.y + l.log.h, l.legend.y);
    if (l.scale > 2) {
      EXPECT_LE(l.height, desk) << "a larger scale only where the window still fits";
    }
  }
}

}  // namespace
}  // namespace phonesim::window
