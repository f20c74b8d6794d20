#include "ringtone_player/ima_adpcm.h"

// The encoder runs for every sample that rings. On the phone it is ARM code, whose conditional instructions take its
// decisions without branching (Thumb code has none).
#if defined(__thumb__)
#define ARM_STATE [[gnu::target("arm")]]
#else
#define ARM_STATE
#endif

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

// The 4-bit code of a sample's difference from the predictor for a step, the change of the predictor it stands for,
// and the change of the step index: the sign, then the usual three decisions in a row on the difference's size (bit
// 4 if it reaches the step, bit 2 if what is left reaches half the step, bit 1 against a quarter); the predictor moves
// by an eighth of the step and the steps of the bits taken. The two processors want them written differently; both
// give the same values, as the tests hold.
#if defined(__arm__)
// The index change for each 4-bit code, the sign bit included: -1 for the magnitudes 0 to 3, then 2, 4, 6, 8.
constexpr std::int8_t kIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// In ARM state each decision is a comparison and three conditional instructions.
ARM_STATE [[gnu::always_inline]] inline unsigned code_of(int diff, int step, int& change, int& index_change) {
  unsigned code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  int vpdiff = step >> 3;
  if (diff >= step) {
    code |= 4;
    diff -= step;
    vpdiff += step;
  }
  if (diff >= step >> 1) {
    code |= 2;
    diff -= step >> 1;
    vpdiff += step >> 1;
  }
  if (diff >= step >> 2) {
    code |= 1;
    vpdiff += step >> 2;
  }
  change = code & 8 ? -vpdiff : vpdiff;
  index_change = kIndexChange[code];
  return code;
}
#else
// On the desk each sample waits for the one before it, so the work between them is kept short: no data-dependent
// branch. The sums of the steps grow with the magnitude, so the magnitude is also the count of the seven non-zero
// sums the difference reaches, and those seven comparisons do not wait for one another. A table stays off that path.
inline unsigned code_of(int diff, int step, int& change, int& index_change) {
  const int half = step >> 1;
  const int quarter = step >> 2;
  const int negative = diff >> 31;  // all ones when negative
  diff = (diff ^ negative) - negative;
  const int magnitude = (diff >= quarter) + (diff >= half) + (diff >= half + quarter) + (diff >= step) +
                        (diff >= step + quarter) + (diff >= step + half) + (diff >= step + half + quarter);
  const int vpdiff = (step >> 3) + (step & -(magnitude >> 2)) + (half & -((magnitude >> 1) & 1)) +
                     (quarter & -(magnitude & 1));
  change = (vpdiff ^ negative) - negative;
  index_change = magnitude >= 4 ? 2 * magnitude - 6 : -1;
  return static_cast<unsigned>(magnitude) | (static_cast<unsigned>(negative) & 8u);
}
#endif

// One sample: its 4-bit code; `predictor` and `index` move on.
ARM_STATE [[gnu::always_inline]] inline unsigned encode(int sample, int& predictor, int& index, int highest) {
  int change, index_change;
  const unsigned code = code_of(sample - predictor, kStepTable[index], change, index_change);
  predictor += change;
  predictor = predictor < kLowest ? kLowest : predictor > highest ? highest : predictor;
  index += index_change;
  index = index < 0 ? 0 : index > 88 ? 88 : index;
  return code;
}

}  // namespace

ARM_STATE void ImaCodeBlock(const std::int16_t* samples, std::uint8_t* out, std::int16_t& ima_step) {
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
