/*
 * Unit tests for the pieces the screens are built from. They cover a hex glyph font with 8- and
 * 16-pixel glyphs, a canvas that blends, clips and draws lines, rounded rects, one-bit pictures
 * and boxed text, and writes PNG files. They also cover the line editor's focus, cursor, length
 * and choice rules, the menu cursor's wrap and scrolling, and the decoding of screen strings as
 * UTF-8 or code page 1251. Each test builds its own objects; only Font::unifont is shared.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "phonesim/screens/canvas.h"
#include "phonesim/screens/screen_model.h"
#include "phonesim/screens/ui.h"

namespace phonesim {
namespace {

// Opaque black: a fourth byte of 100 is full opacity.
constexpr Rgba kInk{0, 0, 0, 100};
// New canvases start with this value, so any pixel nothing drew over still reads as white.
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

TEST(Font, GivesNarrowWideAndMissingGlyphs) {
  const Font& font = Font::unifont();
  ASSERT_TRUE(font.loaded());
  EXPECT_EQ(font.advance(u'A'), 8);
  EXPECT_EQ(font.advance(u'Ж'), 8);
  EXPECT_EQ(font.advance(u'你'), 16);
  // 8 + 8 + 16 = 32.
  EXPECT_EQ(font.width(u"Ab你"), 32);
  const Font missing("/nonexistent/unifont.hex");
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.advance(u'A'), 8);  // blank, but it still takes its room
}

TEST(Font, ReadsBothGlyphWidthsFromHex) {
  const std::string path = ::testing::TempDir() + "/two.hex";
  // Each hex line is a code point and its bitmap. 32 hex digits make 16 rows of 8 bits and 64 hex
  // digits make 16 rows of 16 bits.
  std::ofstream(path) << "0041:0000000018242442427E424242420000\n"
                         "4E00:00000000000000000000FFFE0000000000000000000000000000000000000000\n";
  const Font font(path);
  EXPECT_EQ(font.glyph(u'A').width, 8);
  // An 8-bit row is kept in the high byte of a 16-bit row, so the byte 0x18 reads back as 0x1800.
  EXPECT_EQ(font.glyph(u'A').rows[4], 0x1800);
  EXPECT_EQ(font.glyph(u'\u4E00').width, 16);
  EXPECT_EQ(font.glyph(u'\u4E00').rows[5], 0xFFFE);
  // A code point the file lacks gives width 0.
  EXPECT_EQ(font.glyph(u'B').width, 0);
}

class CanvasTest : public ::testing::Test {
 protected:
  Canvas canvas{20, 10, Font::unifont()};
  // Pixels are stored as 0xRRGGBB, and this counts those equal to colour.
  int count(std::uint32_t colour) const {
    return static_cast<int>(std::count(canvas.pixels().begin(), canvas.pixels().end(), colour));
  }
};

TEST_F(CanvasTest, FillsBlendsAndClips) {
  // Corners are inclusive and clipped to the canvas, so -5..4 becomes 0..4, a 5 by 5 square of 25
  // pixels.
  canvas.fill({-5, -5, 4, 4}, {255, 0, 0, 100});
  EXPECT_EQ(count(0xFF0000), 25);
  canvas.fill({0, 0, 19, 9}, {0, 0, 0, 0});  // transparent leaves everything
  EXPECT_EQ(count(0xFF0000), 25);
  canvas.fill({10, 0, 10, 0}, {0, 0, 0, 50});
  // Half-opacity black over white gives 255 / 2 = 127 per channel, which is 0x7F7F7F.
  EXPECT_EQ(canvas.at(10, 0), 0x7F7F7Fu);
  canvas.set_clip({12, 2, 13, 3});
  canvas.fill({0, 0, 19, 9}, kInk);
  // The 2 by 2 clip lets only 4 pixels take the ink.
  EXPECT_EQ(count(0), 4);
}

TEST_F(CanvasTest, DrawsLinesOutlinesAndRoundCorners) {
  canvas.line(0, 0, 19, 9, kInk);
  EXPECT_EQ(canvas.at(0, 0), 0u);
  EXPECT_EQ(canvas.at(19, 9), 0u);
  // A line across 20 columns and 10 rows sets one pixel per column, 20 in all.
  EXPECT_EQ(count(0), 20);
  Canvas round{20, 10, Font::unifont()};
  // A corner radius of 2, a black outline and a red fill.
  round.round_rect({0, 0, 9, 9}, 2, 2, kInk, {255, 0, 0, 100});
  EXPECT_EQ(round.at(0, 0), kWhitePixel);  // the corner is cut
  EXPECT_EQ(round.at(5, 0), 0u);
  EXPECT_EQ(round.at(5, 5), 0xFF0000u);
}

TEST_F(CanvasTest, DrawsOneBitPicturesInInkOnPaper) {
  const std::uint8_t plus[5] = {0x27, 0x27, 0xFF, 0x27, 0x27};
  canvas.bitmap(3, 3, 5, 5, plus, kInk, {0, 0, 0, 0});
  EXPECT_EQ(count(0), 9);  // a plus one pixel thick
  EXPECT_EQ(canvas.at(5, 5), 0u);
  // Paper is fully transparent here, so clear bits leave the white underneath.
  EXPECT_EQ(canvas.at(3, 3), kWhitePixel);
}

TEST_F(CanvasTest, TextStaysInsideItsBox) {
  Canvas wide{64, 16, Font::unifont()};
  const int drawn = wide.text({0, 0, 11, 15}, u"ЖЖЖ", kInk);
  // The box is 12 pixels wide. Glyph one covers 0..7, glyph two starts at 8 and is clipped at 11,
  // and glyph three would start at 16, past the box. The return value is the two advances, 16.
  EXPECT_EQ(drawn, 16);  // the second glyph starts inside the box and is cut at its edge
  for (int y = 0; y < 16; ++y)
    for (int x = 12; x < 64; ++x) ASSERT_EQ(wide.at(x, y), kWhitePixel) << x << "," << y;
}

TEST_F(CanvasTest, WritesPngInNativeSize) {
  // A one-pixel rect at the origin.
  canvas.fill({0, 0, 0, 0}, {1, 2, 3, 100});
  const std::string path = ::testing::TempDir() + "/canvas.png";
  ASSERT_TRUE(canvas.write_png(path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 20u);
  EXPECT_EQ(image.height, 10u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[2], 3);
  // pixels[3] is the red byte of the second pixel, which was left white.
  EXPECT_EQ(pixels[3], 255);
  EXPECT_FALSE(canvas.write_png("/nonexistent/folder/x.png"));
}

LineEditor editor_of(std::initializer_list<Line> lines) {
  LineEditor editor;
  editor.lines = lines;
  editor.focus_on(0);
  return editor;
}

TEST(LineEditor, FocusPassesOverLabels) {
  LineEditor editor = editor_of({{1, 0, u"Label", 64}, {3, 0, u"5", 4}, {1, 0, u"Text", 64}, {1, 0, u"L", 64},
                                 {9, 0, u"\uE10B", 1}});
  EXPECT_EQ(editor.focus(), 2);
  EXPECT_TRUE(editor.move_focus(1));
  EXPECT_EQ(editor.focus(), 5);
  // No focusable line follows 5, so the move fails and the focus stays.
  EXPECT_FALSE(editor.move_focus(1));
  EXPECT_EQ(editor.focus(), 5);
  editor.focus_on(3);  // a label cannot take it: the first line that can does
  EXPECT_EQ(editor.focus(), 2);
  LineEditor labels = editor_of({{1, 0, u"only", 8}});
  // With only labels, focus is 0 and text is refused.
  EXPECT_EQ(labels.focus(), 0);
  EXPECT_FALSE(labels.insert(u'x'));
}

TEST(LineEditor, FirstCharacterReplacesACursorMoveKeeps) {
  LineEditor editor = editor_of({{3, 0, u"50", 4}});
  // The cursor counts from 1 and starts after the last character: "50" gives 3.
  EXPECT_EQ(editor.cursor(), 3);
  // The first character typed after focusing replaces the whole text.
  EXPECT_TRUE(editor.insert(u'7'));
  EXPECT_EQ(editor.lines[0].text, u"7");
  editor.focus_on(1);
  // Refocusing puts the cursor after "7" at 2. Moving left reaches 1, the start, and it can go no
  // further.
  EXPECT_TRUE(editor.move_cursor(-1));
  EXPECT_EQ(editor.cursor(), 1);
  EXPECT_FALSE(editor.move_cursor(-1));
  // After a cursor move, typing inserts and keeps the text.
  EXPECT_TRUE(editor.insert(u'-'));
  EXPECT_EQ(editor.lines[0].text, u"-7");
  EXPECT_TRUE(editor.insert(u'1'));
  EXPECT_TRUE(editor.insert(u'2'));
  EXPECT_FALSE(editor.insert(u'3'));  // four characters at most
  EXPECT_EQ(editor.lines[0].text, u"-127");
  // Erases the character before the cursor, here the 2, leaving "-17".
  EXPECT_TRUE(editor.erase());
  EXPECT_EQ(editor.lines[0].text, u"-17");
}

TEST(LineEditor, ChoiceStepsRoundAndOnlyTypedLinesTakeText) {
  // A type-7 choice line with 3 entries and entry 2 selected, then a type-0 line.
  LineEditor editor = editor_of({{7, 0, u"B", 32, 3, 2}, {0, 0, u"[==-]", 5}});
  EXPECT_FALSE(editor.insert(u'x'));
  const int steps[] = {1, 1, 1, -1, -1};
  // Steps wrap both ways: 2 to 3, 3 to 1, 1 to 2, then 2 to 1 and 1 to 3.
  const int entries[] = {3, 1, 2, 1, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(editor.change_entry(steps[i]));
    EXPECT_EQ(editor.lines[0].entry, entries[i]);
  }
  editor.move_focus(1);
  EXPECT_FALSE(editor.change_entry(1));
  EXPECT_FALSE(editor.insert(u'x'));
}

TEST(MenuState, CursorGoesRoundAndStaysInView) {
  MenuState menu;
  menu.set_count(20);
  menu.move(-1);
  EXPECT_EQ(menu.cursor, 19);
  // With 8 rows shown, a cursor of 19 needs top = 19 - 8 + 1 = 12.
  menu.follow(8);
  EXPECT_EQ(menu.top, 12);
  menu.move(1);
  menu.follow(8);
  // Moving down from 19 wraps to 0, and follow scrolls the top back to 0.
  EXPECT_EQ(menu.cursor, 0);
  EXPECT_EQ(menu.top, 0);
  menu.set_cursor(50);
  // Out-of-range cursors clamp to the last item, and shrinking the count clamps the cursor.
  EXPECT_EQ(menu.cursor, 19);
  menu.set_count(3);
  EXPECT_EQ(menu.cursor, 2);
  menu.set_count(0);
  menu.move(1);
  // With no items the cursor stays at 0.
  EXPECT_EQ(menu.cursor, 0);
}

TEST(ScreenText, ReadsCodePage1251UnlessTheTextIsUtf8) {
  const struct {
    const char* bytes;
    std::u16string shown;
  } cases[] = {
      {"Options", u"Options"},
      {"Probe \xcc\xe5\xed\xfe", u"Probe Меню"},           // code page 1251
      {"\xe9\x80\x89\xe6\x8b\xa9", u"选择"},                 // UTF-8
      {"\xd0\xc0", u"РА"},                                 // a lead byte without its continuation: 1251
      {"\xe9\x80", u"й\u0402"},                            // a sequence cut short: 1251
  };
  for (const auto& c : cases) EXPECT_EQ(screen_text(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace phonesim
