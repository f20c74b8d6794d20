// An image file of any bytes, searched for its compiled settings block.
#include <cstddef>
#include <cstdint>

#include "phonesim/settings/image_block.h"
#include "phonesim/settings/settings_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    phonesim::settings::compiled_block({data, size}, "image");
  } catch (const phonesim::settings::SettingsError&) {
  }
  return 0;
}
