// The loader's reading of ARM image files: whatever it accepts it must place without touching memory outside the
// block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/arm/arm_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace phonesim::arm;
  const std::span<const std::uint8_t> file(data, size);
  ArmImageFile image;
  std::string why;
  if (!read_arm_image(file, image, why)) return 0;
  std::vector<std::uint8_t> block(image.span);
  place_arm_image(image, file, block.data(), 0xA8000000);
  return 0;
}
