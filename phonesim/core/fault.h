// A deliverable's fault: its misuse of the firmware, or what its code did on the processor. The service or the
// processor that finds it throws, and the phone stops the image.
#pragma once

#include <string>

namespace phonesim {

struct Fault {
  std::string what;
};

}  // namespace phonesim
