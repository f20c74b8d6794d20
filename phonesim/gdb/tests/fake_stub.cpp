// A stand-in ARM target behind the real port, for gdb-multiarch to attach to: it stops on the first breakpoint
// on `continue` and moves pc by one ARM instruction on a step. It prints its port, then serves one debugger.
#include <cstdio>

#include "phonesim/gdb/debugger.h"
#include "phonesim/gdb/tests/fake_target.h"

int main() {
  using namespace phonesim::gdb;
  Listener listener(0);
  if (!listener.open()) {
    std::fprintf(stderr, "fake_stub: %s\n", listener.why().c_str());
    return 2;
  }
  std::printf("%u\n", static_cast<unsigned>(listener.port()));
  std::fflush(stdout);
  testing::FakeTarget target;
  target.registers[13] = testing::FakeTarget::kBase + 0x30;
  target.registers[15] = testing::FakeTarget::kBase;
  target.registers[kCpsr] = 0x13;  // ARM state, supervisor mode
  target.placed = {{"Kestrin.elf", {0x20000}}};
  Debugger debugger(listener, target);
  for (Resume resume = debugger.attach(); resume == Resume::go || resume == Resume::step;) {
    if (resume == Resume::step) {
      target.registers[15] += 4;
    } else if (!target.breakpoints.empty()) {
      target.registers[15] = target.breakpoints.begin()->first;
    } else {
      debugger.exited(0);
      return 0;
    }
    resume = debugger.stopped({kSigTrap, false});
  }
  return 0;
}
