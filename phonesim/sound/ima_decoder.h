// IMA ADPCM decoding of the melody player's mono blocks (WAVE format 0x0011): what the phone's player hears.
#pragma once

#include <cstddef>
#include <cstdint>

namespace phonesim {

constexpr std::size_t kImaBlockBytes = 256;
constexpr std::size_t kImaBlockSamples = 505;

// Decodes one 256-byte block into 505 samples.
void decode_ima_block(const std::uint8_t* block, std::int16_t* samples);

}  // namespace phonesim
