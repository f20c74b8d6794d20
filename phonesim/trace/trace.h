// The trace of service calls (--trace): one log line after every call an image makes through the door,
//   <tick> svc <NAME> <number> <arguments...> = <result>
// Addresses are written by where they lie, never as numbers, so that the same scenario traces the same on the
// desk and on the ARM processor, whose addresses differ.
#pragma once

#include <string>

#include "frame/firmware.h"

namespace phonesim {

class Log;
class Phone;

class Trace {
 public:
  // Reads the callers' memory through the phone's, and never fails them: what is no memory shows as a number.
  Trace(Log& log, Phone& phone) : log_(log), phone_(phone) {}
  // Logs a call that returned `result`. Calls that fault log nothing here: their fault line names the service.
  void after(unsigned number, const fw::word* args, unsigned count, fw::word result);
  // The line's text after the tick.
  std::string line(unsigned number, const fw::word* args, unsigned count, fw::word result) const;

 private:
  std::string shown(char how, fw::word value) const;
  // Where a non-null address lies: an image's name, "heap", "stack" or "firmware"; empty when it is no memory
  // of the phone's (and so, for a word that may be either, a number).
  std::string region(fw::word address) const;
  Log& log_;
  Phone& phone_;
};

}  // namespace phonesim
