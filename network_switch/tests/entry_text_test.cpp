#include "network_switch/entry_text.h"

#include <gtest/gtest.h>

namespace drennow {
namespace {

TEST(Chr2num, DigitsAndLettersOfEitherCaseElseZero) {
  const struct {
    char c;
    unsigned digit;
  } cases[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'F', 15}, {'Z', 35}, {'a', 10},
               {'z', 35}, {'.', 0}, {'\\', 0}, {'@', 0},  {'[', 0},  {static_cast<char>(0xC0), 0}};
  for (const auto& c : cases) EXPECT_EQ(chr2num(c.c), c.digit) << c.c;
}

TEST(EntryAddress, EightHexDigitsFromA0AreTheAddressTheySpell) {
  const struct {
    const char* text;
    std::uint32_t address;
  } cases[] = {{"A0123457", 0xA0123457}, {"a0abcdef", 0xA0ABCDEF}, {"A0ABCDEF", 0xA0ABCDEF}, {"a0FfEe01", 0xA0FFEE01}};
  for (const auto& c : cases) EXPECT_EQ(entry_address(c.text), c.address) << c.text;
}

TEST(EntryAddress, EverythingElseIsRefused) {
  const char* const refused[] = {
      "",            // empty
      "B0123456",    // first character not A
      "A1234567",    // second not 0
      "0:\\A01234",  // a path
      "a0ab.txt",    // a file name with an extension
      "A0abc.ab",    // a two-letter extension
      "A0G12345",    // a letter past F
      "A0Z12345",    // a letter the digit rule would still count
      "A012345",     // short: a small address
      "A0",          // shorter still
      "A01234567",   // longer than the field's eight characters
      "A0 12345",    // a blank among the digits
  };
  for (const char* text : refused) EXPECT_EQ(entry_address(text), 0u) << text;
  EXPECT_EQ(entry_address(nullptr), 0u);
}

// A field of twelve bytes filled to its end: the text is not read past its ninth byte.
TEST(EntryAddress, AnUnterminatedFieldIsRefusedWithoutReadingPastIt) {
  const char field[9] = {'A', '0', '1', '2', '3', '4', '5', '7', '9'};
  EXPECT_EQ(entry_address(field), 0u);
}

}  // namespace
}  // namespace drennow
