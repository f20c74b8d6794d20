// A deliverable's fault: its misuse of the firmware, or what its code did on the processor. The service or the
// processor that finds it throws, and the phone stops the image.
#pragma once

#include <functional>
#include <string>

namespace phonesim {

struct Fault {
  std::string what;
};

// Runs `code`: the description of the fault it threw, or nothing.
inline std::string fault_of(const std::function<void()>& code) {
  try {
    code();
  } catch (const Fault& fault) {
    return fault.what;
  }
  return {};
}

}  // namespace phonesim
