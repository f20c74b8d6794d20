// A deliverable's fault: its misuse of the firmware, or what its code did on the processor. The service or the
// processor that finds it throws, and the phone stops the image.
#pragma once

#include <functional>
#include <string>

namespace phonesim {

struct Fault {
  std::string what;
};

// Calls into images nest this deep at most on every processor (main, a service inside it that opens a screen, the
// screen's handler, ...); a deeper call is the calling image's fault.
inline constexpr int kDeepestCall = 8;
inline constexpr char kNestedTooDeep[] = "calls nested too deep";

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
