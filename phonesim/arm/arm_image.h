// The loader's reading of an ARM image file: a position-independent ELF (a shared object, little endian) whose
// segments go into one block of the phone's memory, relocated to where the block lies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace phonesim::arm {

struct ArmImageFile {
  struct Segment {
    std::uint32_t file_offset;
    std::uint32_t block_offset;
    std::uint32_t file_size;  // the rest of the segment's memory is zero
  };
  struct Relocation {
    std::uint32_t block_offset;  // of the word it changes
    std::uint8_t type;
    bool defined;            // the symbol lies in the image (else it is absolute, or a missing weak one: 0)
    std::uint32_t symbol;    // its value: an offset in the block when defined
  };
  std::uint32_t span = 0;       // bytes of the block
  std::uint32_t link_base = 0;  // the address the block's first byte was linked at
  std::uint32_t main = 0;  // offset of `main` in the block; bit 0 set for Thumb code
  std::vector<Segment> segments;
  std::vector<Relocation> relocations;
  // The block's writable data, [begin, end) as offsets, from the section headers (the phone's images load as one
  // segment, code and data alike): where other images may write records they were sent. The whole block where the
  // file has no section headers.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> data;
};

// Images larger than this do not fit in the phone's memory whatever else it holds.
constexpr std::uint32_t kLargestImage = 4u << 20;

// Reads `file`; false, with why the loader refuses it, when it cannot be placed.
bool read_arm_image(std::span<const std::uint8_t> file, ArmImageFile& image, std::string& why);

// Copies the segments into `block` (image.span bytes, at phone address `base`) and relocates them. Everything was
// checked by read_arm_image.
void place_arm_image(const ArmImageFile& image, std::span<const std::uint8_t> file, std::uint8_t* block,
                     std::uint32_t base);

}  // namespace phonesim::arm
