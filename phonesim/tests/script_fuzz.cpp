// Any bytes as a script file: it is refused whole or run, and the emulator itself never crashes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "phonesim/script.h"
#include "phonesim/testing/test_phone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static phonesim::testing::TestPhone phone;
  phonesim::Script script(phone.phone(), "/nonexistent");
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (script.load(in, "fuzz") == phonesim::Script::kOk) script.run_loaded();
  return 0;
}
