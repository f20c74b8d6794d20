// Any bytes from a debugger: every packet gets a reply, an error or the empty one, and nothing crashes or waits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "phonesim/gdb/session.h"
#include "phonesim/gdb/tests/fake_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  phonesim::gdb::testing::FakeTarget target;
  target.placed = {{"build/arm-elf/Tarvel.elf", {0x1000}}};
  phonesim::gdb::Session session(target);
  std::string out;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The bytes come in two pieces, split where the first byte says, as a socket may deliver them; a run request
  // lets the fake target stop at once, as a step would.
  const std::size_t split = size ? data[0] % (size + 1) : 0;
  for (std::string_view piece : {bytes.substr(0, split), bytes.substr(split)}) {
    while (session.receive(piece, out)) {
      out += session.stopped({});
      piece = {};
    }
  }
  return 0;
}
