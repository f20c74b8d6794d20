// Any bytes as a settings file: the reader takes them whole or rewrites the file, and never reads past its block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "frame/resident.h"
#include "frame/services.h"
#include "frame/settings_block.h"
#include "phonesim/testing/test_phone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static phonesim::testing::TestPhone phone;
  static char block[160];
  constexpr char kPath[] = "4:\\ZBin\\etc\\Fuzz.bcfg";
  phone.put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  const bool exact = size % 2 == 0;
  const cfg::Store store{block, sizeof block, kPath, "0:\\ZBin\\etc\\Fuzz.bcfg", exact, fw::kModeRead};
  cfg::InitConfig(store);
  return 0;
}
