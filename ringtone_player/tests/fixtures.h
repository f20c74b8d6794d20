// The MP3 files made for the tests (make_fixtures.sh), read from the build folder.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace tolvane::testing {

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_FIXTURES) + "/Music/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tolvane::testing
