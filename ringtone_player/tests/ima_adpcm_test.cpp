#include "ringtone_player/ima_adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace tolvane {
namespace {

using Block = std::array<std::int16_t, kBlockSamples>;
using Bytes = std::array<std::uint8_t, kBlockBytes>;

// The encoder written the plain way, branch by branch, to hold the fast one to.
Bytes reference_encode(const Block& s, std::int16_t& index) {
  static const int steps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int changes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  Bytes out{};
  out[0] = static_cast<std::uint8_t>(s[0] & 0xFF);
  out[1] = static_cast<std::uint8_t>((s[0] >> 8) & 0xFF);
  out[2] = static_cast<std::uint8_t>(index);
  int predictor = s[0];
  for (std::size_t n = 1; n < kBlockSamples; ++n) {
    int step = steps[index];
    int diff = s[n] - predictor;
    int code = 0;
    if (diff < 0) {
      code = 8;
      diff = -diff;
    }
    int vpdiff = step >> 3;
    for (int bit = 4; bit; bit >>= 1) {
      if (diff >= step) {
        code |= bit;
        diff -= step;
        vpdiff += step;
      }
      step >>= 1;
    }
    predictor += (code & 8) ? -vpdiff : vpdiff;
    const bool high = n % 2 == 0;
    if (predictor > (high ? 32766 : 32767)) predictor = high ? 32766 : 32767;
    if (predictor < -32767) predictor = -32767;
    index = static_cast<std::int16_t>(std::clamp(index + changes[code & 7], 0, 88));
    out[4 + (n - 1) / 2] |= static_cast<std::uint8_t>(high ? code << 4 : code);
  }
  return out;
}

Block block_of(std::initializer_list<std::int16_t> head, std::int16_t rest) {
  Block b;
  b.fill(rest);
  std::copy(head.begin(), head.end(), b.begin());
  return b;
}

Bytes encode(const Block& b, std::int16_t& index) {
  Bytes out{};
  ImaCodeBlock(b.data(), out.data(), index);
  return out;
}

// Cases worked out by hand: each makes the predictor overshoot a limit and then shows in the next code where the
// predictor was stopped.
TEST(ImaCodeBlock, StopsThePredictorAtEachLimit) {
  struct Case {
    const char* what;
    Block samples;
    std::int16_t index;
    std::uint8_t byte4;  // codes of samples 1 (low nibble) and 2 (high nibble)
    std::uint8_t byte5_low;
  };
  const Case cases[] = {
      // 32 766 + 2 stops at 32 767 after a low nibble; 32 767 - 14 is then exactly one step below: code 0xC.
      {"low nibble, top", block_of({32766, 32767, 32753}, 32753), 8, 0xC0, 0xF},
      // 32 767 + 1 stops at 32 766 after a high nibble; 32 759 is then 7 below, less than the step 8: code 0xB.
      {"high nibble, top", block_of({32760, 32767, 32767, 32759}, 32759), 0, 0x04, 0xB},
      // -32 766 - 2 stops at -32 767; -32 754 is then 13 above, less than the step 14: code 0x3.
      {"bottom", block_of({-32766, -32767, -32754}, -32754), 8, 0x38, 0xF},
  };
  for (const Case& c : cases) {
    std::int16_t index = c.index;
    const Bytes out = encode(c.samples, index);
    EXPECT_EQ(out[4], c.byte4) << c.what;
    if (c.byte5_low != 0xF) {
      EXPECT_EQ(out[5] & 0x0F, c.byte5_low) << c.what;
    }
  }
}

TEST(ImaCodeBlock, WritesTheHeaderAndCarriesTheStepIndex) {
  const Block silence = block_of({}, 0);
  std::int16_t index = 0;
  const Bytes quiet = encode(silence, index);
  EXPECT_EQ(quiet, Bytes{}) << "silence from index 0 is all zero bytes";
  EXPECT_EQ(index, 0);

  Block loud;
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = i % 4 < 2 ? 30000 : -30000;
  loud[0] = -1234;
  const Bytes first = encode(loud, index);
  EXPECT_EQ(first[0], 0x2E);  // -1234 little-endian
  EXPECT_EQ(first[1], 0xFB);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(first[3], 0);
  EXPECT_GT(index, 60) << "a full-scale square wave drives the step up";
  const std::int16_t carried = index;
  const Bytes second = encode(silence, index);
  EXPECT_EQ(second[2], carried) << "the next block starts where the last one ended";
  EXPECT_LT(index, carried) << "and silence brings it down again";
}

TEST(ImaCodeBlock, MatchesThePlainEncoderOnEveryKindOfSignal) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::vector<Block> blocks;
  Block b;
  for (auto& s : b) s = static_cast<std::int16_t>(any(random));
  blocks.push_back(b);  // white noise at full scale
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::int16_t>(20000 * std::sin(i * 0.05));
  blocks.push_back(b);  // a tone
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 64 < 32 ? 32767 : -32768;
  blocks.push_back(b);  // a square wave that hits both limits
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::int16_t>(i % 3 - 1);
  blocks.push_back(b);  // near silence
  std::int16_t fast_index = 0, plain_index = 0;
  for (int round = 0; round < 3; ++round)
    for (const Block& block : blocks) {
      ASSERT_EQ(encode(block, fast_index), reference_encode(block, plain_index));
      ASSERT_EQ(fast_index, plain_index);
    }
}

}  // namespace
}  // namespace tolvane
