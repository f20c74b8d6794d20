// The phone's memory as the firmware sees it. A deliverable's word is an address in it; the firmware turns an
// address into host bytes only here, where it is checked. On the desk it is the process's own memory; on the ARM
// processor it is the phone's 32-bit memory, and nothing of phonesim's own lies in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/firmware.h"

namespace phonesim {

// Addresses below this are never memory on the phone: a null pointer with an offset.
constexpr fw::word kLowestAddress = 0x10000;

class Memory {
 public:
  virtual ~Memory() = default;
  // The host bytes behind [address, address + size), or null unless a deliverable may use all of them.
  virtual std::uint8_t* host(fw::word address, std::size_t size) = 0;
  // The phone's address of host bytes that lie in the phone's memory (records the firmware hands out).
  virtual fw::word address(const void* host) = 0;
  // A block of the phone's memory for the firmware's heap and records (null: none left), and its release.
  virtual void* allocate(std::size_t size) = 0;
  virtual void release(void* block) = 0;
  // A block for a record of the firmware's that deliverables only read, released as any other. Where the processor
  // can hold it read-only to them, a store there faults the image.
  virtual void* allocate_read_only(std::size_t size) { return allocate(size); }
  // Whether the deliverables' own stores may reach all these bytes (the firmware's words and routines they may not).
  virtual bool deliverables_may_write(fw::word /*address*/, std::size_t /*size*/) { return true; }

  // A zero-terminated text at `address`, or null where it runs into memory the deliverable may not use.
  const char* text(fw::word address);
};

}  // namespace phonesim
