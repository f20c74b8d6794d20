#include "ringtone_player/ima_adpcm.h"

namespace tolvane {

namespace {

// The published IMA ADPCM step table: 89 quantiser steps.
constexpr std::int32_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int kLowest = -32767;
// After a sample in a high nibble the predictor stops one lower, at 32 766: the ring images have always been made
// so, and the player is known to take them.
constexpr int kHighestLow = 32767;
constexpr int kHighestHigh = 32766;

// One sample: its 4-bit code; `predictor` and `index` move on. Each sample waits for the one before it, so the
// work between them is kept short: no data-dependent branch and no table but the step's.
//
// The magnitude is what the usual three decisions in a row (bit 4 if the difference reaches the step, then bit 2
// against half the step, then bit 1 against a quarter) arrive at: the largest of the eight sums of those steps that
// the difference reaches. The sums grow with the magnitude, so it is also the count of the seven non-zero sums the
// difference reaches, and those seven comparisons do not wait for one another.
inline unsigned encode(int sample, int& predictor, int& index, int highest) {
  const int step = kStepTable[index];
  const int half = step >> 1;
  const int quarter = step >> 2;
  int diff = sample - predictor;
  const int negative = diff >> 31;  // all ones when negative
  diff = (diff ^ negative) - negative;
  const int magnitude = (diff >= quarter) + (diff >= half) + (diff >= half + quarter) + (diff >= step) +
                        (diff >= step + quarter) + (diff >= step + half) + (diff >= step + half + quarter);
  const int vpdiff = (step >> 3) + (step & -(magnitude >> 2)) + (half & -((magnitude >> 1) & 1)) +
                     (quarter & -(magnitude & 1));
  predictor += (vpdiff ^ negative) - negative;
  predictor = predictor < kLowest ? kLowest : predictor > highest ? highest : predictor;
  // The index table: -1 for the magnitudes 0 to 3, then 2, 4, 6, 8.
  index += magnitude >= 4 ? 2 * magnitude - 6 : -1;
  index = index < 0 ? 0 : index > 88 ? 88 : index;
  return static_cast<unsigned>(magnitude) | (static_cast<unsigned>(negative) & 8u);
}

}  // namespace

void ImaCodeBlock(const std::int16_t* samples, std::uint8_t* out, std::int16_t& ima_step) {
  int predictor = samples[0];
  int index = ima_step;
  out[0] = static_cast<std::uint8_t>(predictor & 0xFF);
  out[1] = static_cast<std::uint8_t>((predictor >> 8) & 0xFF);
  out[2] = static_cast<std::uint8_t>(ima_step & 0xFF);
  out[3] = 0;
  for (std::size_t i = 4, s = 1; i < kBlockBytes; ++i, s += 2) {
    const unsigned low = encode(samples[s], predictor, index, kHighestLow);
    const unsigned high = encode(samples[s + 1], predictor, index, kHighestHigh);
    out[i] = static_cast<std::uint8_t>(low | (high << 4));
  }
  ima_step = static_cast<std::int16_t>(index);
}

}  // namespace tolvane
