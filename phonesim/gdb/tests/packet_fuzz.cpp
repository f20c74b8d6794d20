// Any bytes from a debugger: every packet gets a reply, an error or the empty one, and nothing crashes or waits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "phonesim/gdb/session.h"
#include "phonesim/gdb/tests/fake_target.h"
#include "phonesim/gdb/tests/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  phonesim::gdb::testing::FakeTarget target;
  target.placed = {{"build/arm-elf/Tarvel.elf", {0x1000}}};
  phonesim::gdb::Session session(target);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // The first byte's low bit: the bytes as they come, or lines each sent as a packet with its right checksum, so
  // that the commands behind the framing are reached as often as the framing itself.
  std::string bytes;
  if (data[0] & 1) {
    for (std::size_t end; !rest.empty(); rest = end == rest.npos ? std::string_view() : rest.substr(end + 1)) {
      end = rest.find('\n');
      bytes += phonesim::gdb::testing::sent(std::string(rest.substr(0, end)));
    }
  } else {
    bytes = rest;
  }
  // They arrive in two pieces, split where the first byte says, as a socket may deliver them; a run request lets
  // the target run (the bytes after it read as while it runs) and stop at once, as a step would.
  const std::size_t split = (data[0] >> 1) % (bytes.size() + 1);
  std::string out;
  for (std::string_view piece : {std::string_view(bytes).substr(0, split), std::string_view(bytes).substr(split)}) {
    while (session.receive(piece, out)) {
      // What follows a run request is what the debugger sends while the target runs.
      session.receive_running({}, out);
      out += session.stopped({});
      piece = {};
    }
  }
  return 0;
}
