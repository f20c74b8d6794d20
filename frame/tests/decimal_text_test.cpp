/*
 * Checks put_decimal, which writes a signed number in decimal with leading zeros up to the given
 * width and a closing zero, and returns a pointer to that zero so the next call can continue from
 * there.
 */
#include "frame/decimal_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(PutDecimal, WritesTheNumberItsZerosAndSignAndEndsAtTheZero) {
  // The width counts digits only: -5 at width 3 gives "-005", and width 0 still writes one digit.
  const struct {
    std::int32_t value;
    unsigned width;
    const char* text;
  } cases[] = {
      {0, 1, "0"},          {7, 2, "07"},        {2026, 1, "2026"},    {2026, 2, "2026"},
      {-5, 3, "-005"},      {0, 0, "0"},         {std::numeric_limits<std::int32_t>::max(), 1, "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), 1, "-2147483648"},
  };
  for (const auto& c : cases) {
    char text[frame::kDecimalRoom + 4];
    // The 'x' fill shows where the zero lands and that the byte after it is left alone.
    std::memset(text, 'x', sizeof text);
    const char* end = frame::put_decimal(text, c.value, c.width);
    EXPECT_STREQ(text, c.text) << c.value << " width " << c.width;
    EXPECT_EQ(end, text + std::strlen(c.text));
    EXPECT_EQ(text[std::strlen(c.text) + 1], 'x') << "writes nothing past its zero";
  }
}

TEST(PutDecimal, FollowsOnFromTheTextBefore) {
  char text[32] = "ptc_";
  char* at = frame::put_decimal(text + 4, 2026);
  at = frame::put_decimal(at, 3, 2);
  frame::put_decimal(at, 9, 2);
  EXPECT_STREQ(text, "ptc_20260309");
}

}  // namespace
