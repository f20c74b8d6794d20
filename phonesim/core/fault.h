// A deliverable's misuse of the firmware: the service that finds it throws, and the emulator stops the image.
#pragma once

#include <string>

namespace phonesim {

struct Fault {
  std::string what;
};

}  // namespace phonesim
