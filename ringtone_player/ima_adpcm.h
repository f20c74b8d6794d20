// IMA ADPCM encoding of one mono block as the phone's melody player takes it (WAVE format 0x0011): 256 bytes,
// 505 samples, the step index carried from block to block by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

constexpr std::size_t kBlockBytes = 256;
constexpr std::size_t kBlockSamples = 505;

// Encodes samples[0..504] into out[0..255]; `ima_step` (0..88) is the index at the block's start and becomes the
// index at its end.
void ImaCodeBlock(const std::int16_t* samples, std::uint8_t* out, std::int16_t& ima_step);

}  // namespace tolvane
