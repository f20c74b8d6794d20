// The trace of service calls (--trace): one log line after every call an image makes through the door,
//   <tick> svc <NAME> <number> <arguments...> = <result>
// Addresses are written by where they lie, never as numbers, so that the same scenario traces the same on the
// desk and on the ARM processor, whose addresses differ.
#pragma once

#include <optional>
#include <string>

#include "frame/firmware.h"

namespace phonesim {

class Log;

// What the trace reads of the phone's memory. Each processor has its own: the desk reads the host's memory, the
// ARM processor its emulated map. Nothing here may fault: unreadable memory gives nothing.
class TracedMemory {
 public:
  virtual ~TracedMemory() = default;
  // A zero-terminated 8-bit text at `address`, at most `limit` bytes of it; `cut` tells whether it went on.
  virtual std::optional<std::string> text(fw::word address, std::size_t limit, bool& cut) const = 0;
  // The characters of the wide text record at `address`.
  virtual std::optional<std::u16string> wide_text(fw::word address) const = 0;
  // Where a non-null address lies: an image's name, "heap", "stack" or "firmware"; empty when it is no memory
  // of the phone's (and so, for a word that may be either, a number).
  virtual std::string region(fw::word address) const = 0;
};

class Trace {
 public:
  Trace(Log& log, const TracedMemory& memory) : log_(log), memory_(memory) {}
  // Logs a call that returned `result`. Calls that fault log nothing here: their fault line names the service.
  void after(unsigned number, const fw::word* args, unsigned count, fw::word result);
  // The line's text after the tick.
  std::string line(unsigned number, const fw::word* args, unsigned count, fw::word result) const;

 private:
  std::string shown(char how, fw::word value) const;
  Log& log_;
  const TracedMemory& memory_;
};

}  // namespace phonesim
