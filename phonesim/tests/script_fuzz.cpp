// Any bytes as a script: every line is run or refused, and the emulator itself never crashes.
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
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (script.line(line, number) != phonesim::Script::kOk) break;
  return 0;
}
