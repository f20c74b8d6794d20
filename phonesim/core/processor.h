// The processor the deliverables run on: the memory they see, the loader that places them in it, the firmware's
// code addresses they may call, and the containment of their faults. The desk processor runs them on the host's
// own; the ARM back end (phonesim/arm) on an emulated ARM926 in the phone's own memory. The phone asks its
// processor all it needs and never names it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/firmware.h"
#include "phonesim/core/images.h"
#include "phonesim/core/memory.h"

namespace phonesim {

class Phone;
namespace gdb {
class Listener;
}

class Processor {
 public:
  virtual ~Processor() = default;
  // The processor as --cpu names it: an image built for another one faults saying which to use.
  virtual std::string_view cpu_option() const = 0;
  // Whether the deliverables' records hold the phone's 32-bit words (fw::Phone32) rather than the host's
  // (fw::Native).
  virtual bool records_in_phone_words() const = 0;
  virtual Memory& memory() = 0;
  // Places the image file at `path`; null, with why, when it cannot be placed.
  virtual std::unique_ptr<Image> place(const std::string& path, const std::string& name, std::string& why) = 0;
  // The address a deliverable calls for the firmware routine of `service` (the desk's: `desk_routine`).
  virtual fw::word routine_address(unsigned service, fw::word desk_routine) = 0;
  // A word of the firmware at a fixed address, where images that read it in place find it.
  virtual void publish_word(std::uint32_t, std::uint32_t) {}
  // A firmware entry point a deliverable may call; it reaches the firmware as service fw::kEnterAddress.
  virtual void add_entry(std::uint32_t address) = 0;
  // Each image placed since the start, and the instructions its code has run ("-" where nobody counts).
  struct Placed {
    std::string name;
    std::string instructions;
  };
  virtual std::vector<Placed> placed() const = 0;
  // Where the image's call of the service being answered was made, innermost first: `site`, the call's return
  // address, then those of its callers as far as the processor can tell (a wrapper's caller, for a leak's place).
  virtual std::vector<fw::word> callers(const Image&, fw::word site) { return {site}; }
  // Whether `address` lies in the stack deliverable code runs on.
  virtual bool on_stack(fw::word address) const = 0;
  // Whether all of [address, address + size) lies in the frames of the deliverable code running now, none of them
  // phonesim's own: where a service may read and write for the image.
  virtual bool stack_holds(fw::word address, std::size_t size) const {
    return on_stack(address) && on_stack(address + size - 1);
  }
  // Whether the bytes are firmware words or routines that the images read in place, outside every record the
  // firmware hands out (none where the processor publishes no word in its memory).
  virtual bool firmware_may_read(fw::word /*address*/, std::size_t /*size*/) const { return false; }
  // Serves a debugger that connects to `listener`: returns once it has come and let the phone run. False where
  // the processor cannot be debugged.
  virtual bool debug(gdb::Listener&) { return false; }
  // The phone waits for its script's next line: a debugger that connected meanwhile is served now.
  virtual void waiting() {}
  // The run ended with `status`; an attached debugger is told, and the profile and coverage map are written.
  virtual void ended(int) {}
  // Counts what the images run, for a profile in callgrind's format at `profile` and an lcov tracefile at
  // `coverage` (either may be empty), written when the run ends; `command` is the command line. False where the
  // images' instructions cannot be counted (the desk's are the host's own code).
  virtual bool record(const std::string& /*profile*/, const std::string& /*coverage*/, const std::string& /*command*/) {
    return false;
  }
  // From now on every load and store of the images is checked against what each may touch (--memcheck), and
  // heap blocks get red zones and a quarantine. False where the processor cannot see the images' accesses (the
  // desk's are the host's own).
  virtual bool check_accesses() { return false; }
  // Runs deliverable code and contains whatever fault it meets on this processor: a Fault a service or the
  // processor throws, what the processor itself catches, and code that does not return within the time limit.
  // The fault's description, or nothing.
  virtual std::string run_contained(const std::function<void()>& code) = 0;
  // Deliverable code that does not return within this much real time faults.
  virtual void set_time_limit(std::chrono::milliseconds limit) = 0;
};

// The processor a phone is made with, made for it.
using MakeProcessor = std::function<std::unique_ptr<Processor>(Phone&)>;

// The desk: each image a host shared object, run by the host's own processor.
std::unique_ptr<Processor> make_desk_processor(Phone& phone);

}  // namespace phonesim
