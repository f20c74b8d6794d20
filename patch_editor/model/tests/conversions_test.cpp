/*
 * Checks the model's text and number conversions. The str2num readers take a sign, a 0x prefix, a
 * hex flag and clamping to max and min. The list readers fill arrays from comma lists. The text
 * helpers compare, clean, copy and cut tokens. The wide-text writers turn bytes, integers and hex
 * digits into a length-prefixed UTF-16 text and back. Number cases start their output at a
 * sentinel, and the wide-text cases share one buffer that the fixture allocates and frees, whose
 * teardown checks that nothing stays allocated.
 */
#include "patch_editor/model/conversions.h"

#include <string>
#include <vector>

#include "patch_editor/model/tests/model_fixture.h"

namespace tarvel::testing {
namespace {

// One row of a reader table: the text to read, the max and min handed on, the hex flag (nonzero
// reads base 16 with no prefix, as "1z" shows), and the value the output must hold afterwards.
struct NumberCase {
  const char* text;
  std::int32_t max;
  std::int32_t min;
  int hex;
  std::int32_t expected;
};

// "A0" and "a0" give 0xA0 = 160 while "B0" gives 0, so only a leading A switches to hex. A minus
// sign is kept only when min allows it: "-5" with min 0 gives 0, and "-500" with min -100 gives
// -100. "300" with max 255 gives 255, "0xFFFFFFFF" wraps to -1, and digits stop at the first other
// character.
TEST(NumberReaders, Str2numReadsSignPrefixLimitsAndTheLetterARule) {
  const NumberCase cases[] = {
      {"0x1F", 0, 0, 0, 31},
      {"0X1F", 0, 0, 0, 0},  // only a lower-case x makes the prefix
      {"A0", 0, 0, 0, 160},
      {"a0", 0, 0, 0, 160},
      {"B0", 0, 0, 0, 0},
      {"-5", 0, 0, 0, 0},
      {"-5", 0, static_cast<std::int32_t>(0xF0000000), 0, -5},
      {"-500", 0, -100, 0, -100},
      {"300", 255, 0, 0, 255},
      {"0xFFFFFFFF", 0, 0, 0, -1},
      {"12abc", 0, 0, 0, 12},
      {"1z", 0, 0, 1, 16 + 35},  // hexadecimal reading takes letters up to z
      {"1:", 0, 0, 1, 16},        // and the characters between 9 and A as 0
      {"", 0, 0, 0, 0},
      {"5", 0, 100, 0, 5},  // a positive input is never raised to the minimum
  };
  for (const auto& c : cases) {
    // The sentinel proves the reader writes its output; the empty text must leave 0, not 12345.
    std::int32_t out = 12345;
    str2num(c.text, &out, c.max, c.min, c.hex);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// Unlike str2num, a minus sign gives 0, a value below min is raised to it ("3" with min 10 gives
// 10), and "A0" is not hex. With no max, 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
TEST(NumberReaders, Str2numShortHasNoSignAndRaisesToTheMinimum) {
  const NumberCase cases[] = {
      {"-5", 0, 0, 0, 0},       {"5000", 4095, 0, 0, 4095}, {"3", 0, 10, 0, 10},
      {"0x10", 0, 0, 0, 16},    {"A0", 0, 0, 0, 0},         {"70000", 0, 0, 0, 70000 & 0xFFFF},
  };
  for (const auto& c : cases) {
    std::uint16_t out = 999;
    str2num_short(c.text, &out, c.max, c.min, c.hex);
    EXPECT_EQ(out, static_cast<std::uint16_t>(c.expected)) << c.text;
  }
}

// Min 0x81 acts as -127: "-127" and "-200" both give 0x81, while "-20" is kept as 0xEC. With min 0
// a negative gives 0, a positive 20 ignores min 0x81, and "300" keeps its low byte, 300 - 256 =
// 44, unless max 255 caps it.
TEST(NumberReaders, Str2numCharUsesTheByteConventionForItsMinimum) {
  const NumberCase cases[] = {
      {"-127", 255, 0x81, 0, 0x81}, {"-200", 255, 0x81, 0, 0x81}, {"-20", 255, 0x81, 0, 0xEC},
      {"-1", 0, 0, 0, 0},           {"300", 0, 0, 0, 44},         {"300", 255, 0, 0, 255},
      {"3", 0, 5, 0, 5},            {"0x7f", 0, 0, 0, 0x7F},      {"20", 255, 0x81, 0, 20},
  };
  for (const auto& c : cases) {
    std::uint8_t out = 99;
    str2num_char(c.text, &out, c.max, c.min, c.hex);
    EXPECT_EQ(out, static_cast<std::uint8_t>(c.expected)) << c.text << " min " << c.min;
  }
}

// Each list reader fills at most count entries and leaves the rest as they were.
TEST(NumberReaders, ListsReadUpToTheCountAndKeepTheRest) {
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  // Blanks after commas are skipped and '}' ends the list, so three values are read and the fourth
  // keeps its 9.
  str2bytes(bytes, "1, 2,3}", 4);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{1, 2, 3, 9}));
  // A byte entry above 127 is capped at 127.
  str2bytes(bytes, "200", 1);
  EXPECT_EQ(bytes[0], 127);

  std::int32_t ints[3] = {7, 7, 7};
  // -4 gives 0, so int lists take no sign; the '}' ends the list after two values and the third
  // keeps its 7.
  str2ints(ints, "-4,100000} {5 b x v=1,2}", 3);
  EXPECT_EQ(std::vector<int>(ints, ints + 3), (std::vector<int>{0, 100000, 7}));
  // An empty list never looks for its commas in the next block.
  str2ints(ints, "} {0 i(2) y v=8,9}", 3);
  EXPECT_EQ(std::vector<int>(ints, ints + 3), (std::vector<int>{0, 100000, 7}));
}

using TextHelpers = ModelTest;  // the copy goes through the firmware

TEST_F(TextHelpers, CompareCleanAndCopy) {
  // Case is folded for the first n characters. At a mismatch the result is the difference of the
  // upper-case letters; with n = 0 the whole strings are compared, so "ab" and "abc" differ.
  EXPECT_EQ(strncmpNoCase("Abc", "aBd", 2), 0);
  EXPECT_EQ(strncmpNoCase("Abc", "aBd", 3), 'C' - 'D');
  EXPECT_EQ(strncmpNoCase("abc", "ABC", 0), 0);
  EXPECT_NE(strncmpNoCase("ab", "abc", 0), 0);
  EXPECT_NE(strncmpNoCase("\xE0", "\xC0", 1), 0);  // only ASCII letters fold

  // Every backquote is removed in place and the rest closes up.
  char text[] = "a``b`";
  cleanStrByChr(text, '`');
  EXPECT_STREQ(text, "ab");

  char copy[8] = "xxxxxxx";
  // At most 3 characters are copied and a zero is written after them, cutting the old "xxxxxxx".
  strnCopyWithEnd(copy, "hello", 3);
  EXPECT_STREQ(copy, "hel");

  // Letters count on from 10, so 'z' is 35, and '#' gives 0. getnumwidth gives 1 for zero and 10
  // for the largest 32-bit value.
  EXPECT_EQ(chr2num('z'), 35);
  EXPECT_EQ(chr2num('#'), 0);
  EXPECT_EQ(getnumwidth(0), 1);
  EXPECT_EQ(getnumwidth(4294967295u), 10);
}

TEST_F(TextHelpers, TokensAndSearchesStopAtTheBlockEnd) {
  const char* text = "  `two words` rest";
  // gotoMyStrStart skips the blanks and the opening backquote. From the position gotoRealPos
  // gives, gotoMyStrEnd stops at the closing backquote, so the blank inside is kept.
  EXPECT_EQ(std::string(gotoMyStrStart(text), gotoMyStrEnd(gotoRealPos(text))), "two words");
  // Start and end from the same position before the backquote: cut at the first space.
  EXPECT_EQ(std::string(gotoMyStrStart(text), gotoMyStrEnd(text)), "two");
  const char* plain = "name\tnext";
  EXPECT_EQ(std::string(gotoMyStrStart(plain), gotoMyStrEnd(plain)), "name");
  const char* unterminated = "name";
  EXPECT_EQ(gotoMyStrEnd(unterminated), unterminated);  // empty token
  // An unclosed backquote gives an end right after the quote.
  const char* open = "`never closed";
  EXPECT_EQ(gotoMyStrEnd(open), open + 1);
  // A block that holds only blanks before '}' has no token.
  EXPECT_EQ(gotoMyStrStart(" }"), nullptr);

  // The block ends at the '}' five characters in. " V=" matches " v=" at offset 4, so the search
  // ignores case, and neither search finds anything past blockEnd.
  const char* block = "a v=1} b=2";
  const char* blockEnd = block + 5;
  EXPECT_EQ(strstrInQuote(block, blockEnd, " V="), block + 4);
  EXPECT_EQ(strstrInQuote(block, blockEnd, "b="), nullptr);
  EXPECT_EQ(strchrInQuote(block, 'b'), nullptr);
  EXPECT_EQ(gotoQuoteStart("abc"), nullptr);
  const char* noQuote = "abc";
  EXPECT_EQ(gotoNextNameQuote(noQuote), noQuote);
}

// Gives each wide-text case a buffer from fw::alloc_ws(64) and frees it before the base teardown
// counts blocks.
class WideTexts : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ws = fw::alloc_ws(64);
  }
  void TearDown() override {
    fw::free_ws(ws);
    ModelTest::TearDown();
  }
  // Reads body[0] characters starting at body[1], the length-prefixed layout the writers fill.
  std::u16string text() const { return std::u16string(ws->body + 1, ws->body + 1 + ws->body[0]); }
  fw::WideText* ws = nullptr;
};

// Bytes become decimal numbers joined by commas, and a count of 0 leaves the old text. hex2ws
// writes two upper-case digits per byte, and a count of 0 empties the text.
TEST_F(WideTexts, NumbersAndBytesAsText) {
  const std::uint8_t bytes[] = {0, 255, 7};
  bytes_2ws(ws, bytes, 3);
  EXPECT_EQ(text(), u"0,255,7");
  bytes_2ws(ws, bytes, 0);
  EXPECT_EQ(text(), u"0,255,7");  // unchanged
  hex2ws(ws, bytes, 3);
  EXPECT_EQ(text(), u"00FF07");
  hex2ws(ws, bytes, 0);
  EXPECT_EQ(text(), u"");
  const std::int32_t ints[] = {-5, 2147483647};
  ints_2ws(ws, ints, 2);
  EXPECT_EQ(text(), u"-5,2147483647");
}

// With n = 8 at most 4 bytes are filled, two hex digits each. Commas make single digits into
// bytes, and a lone "1" gives 0x01. "zz" gives no byte, and unreached bytes become 0 while out[4]
// keeps its 9.
TEST_F(WideTexts, HexTextToBytes) {
  const struct {
    const char* typed;
    std::vector<int> bytes;
  } cases[] = {
      {"A1B2", {0xA1, 0xB2, 0, 0}},
      {"A,B,C", {0x0A, 0x0B, 0x0C, 0}},
      {"12345678AB", {0x12, 0x34, 0x56, 0x78}},
      {"1", {0x01, 0, 0, 0}},
      {"zz", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    fw::wsprintf(ws, "%t", c.typed);
    std::uint8_t out[5] = {9, 9, 9, 9, 9};
    ws2hex(ws, out, 8);
    EXPECT_EQ(std::vector<int>(out, out + 4), c.bytes) << c.typed;
    EXPECT_EQ(out[4], 9) << "written beyond n/2";
  }
}

TEST_F(WideTexts, HexadecimalNamesAndCharacterArrays) {
  // Only "0410" gives 4; a blank inside, three digits, a lower-case letter or an empty text give
  // 0.
  EXPECT_EQ(isUniFormat("0410"), 4);
  EXPECT_EQ(isUniFormat("04 10"), 0);
  EXPECT_EQ(isUniFormat("041"), 0);
  EXPECT_EQ(isUniFormat("04a0"), 0);
  EXPECT_EQ(isUniFormat(""), 0);
  // "1004" becomes the one character 0x0410, so the two digit pairs are taken low byte first. Text
  // that fails the check is copied as it stands.
  uniFormatString2ws(ws, "1004");
  EXPECT_EQ(text(), std::u16string(1, char16_t{0x0410}));
  uniFormatString2ws(ws, "041");
  EXPECT_EQ(text(), u"041");

  // A count of 3 copies three characters, and a count of 0 copies up to the zero. ws2uni with size
  // 5 writes the four characters and a zero and leaves back[5] at 9.
  const std::uint16_t chars[] = {'a', 'b', 'c', 'd', 0};
  uni2ws(ws, chars, 3);
  EXPECT_EQ(text(), u"abc");
  uni2ws(ws, chars, 0);
  EXPECT_EQ(text(), u"abcd");
  std::uint16_t back[6] = {9, 9, 9, 9, 9, 9};
  ws2uni(ws, back, 5);
  EXPECT_EQ(std::vector<int>(back, back + 6), (std::vector<int>{'a', 'b', 'c', 'd', 0, 9}));
}

// A buffer of capacity 4: both writers stop there, so the length is 4 although five bytes need
// more.
TEST_F(WideTexts, NeverWriteBeyondTheCapacity) {
  fw::WideText* small = fw::alloc_ws(4);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  hex2ws(small, bytes, 5);
  EXPECT_EQ(small->body[0], 4);
  bytes_2ws(small, bytes, 5);
  EXPECT_EQ(small->body[0], 4);
  fw::free_ws(small);
}

}  // namespace
}  // namespace tarvel::testing
