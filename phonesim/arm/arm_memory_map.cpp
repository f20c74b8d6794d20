// The phone's memory handed to unicorn: each mapping with what the images may do there.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

namespace {

constexpr std::uint32_t kFirstPiece = 1u << 20;

std::uint32_t protection(ArmCpu::Use use) {
  switch (use) {
    case ArmCpu::Use::read: return UC_PROT_READ;
    case ArmCpu::Use::read_and_run: return UC_PROT_READ | UC_PROT_EXEC;
    case ArmCpu::Use::data: return UC_PROT_READ | UC_PROT_WRITE;
    default: return UC_PROT_ALL;
  }
}

}  // namespace

std::uint8_t* ArmCpu::map(Address base, std::uint32_t size, Use use) {
  std::uint8_t* host = add_mapping(base, size, use);
  // Sealing an image's pages splits the piece that holds them, and unicorn flushes every page of that piece: the
  // images, placed first, find their pages in a first piece of a megabyte.
  const std::uint32_t first = std::min(size, kFirstPiece);
  check(uc_mem_map_ptr(uc_, base, first, protection(use), host), "mapping the phone's memory");
  if (size > first) check(uc_mem_map_ptr(uc_, base + first, size - first, protection(use), host + first),
                          "mapping the phone's memory");
  return host;
}

void ArmCpu::seal_pages(Address begin, Address end, bool sealed) {
  // A store there then faults before it lands, as to the firmware's own pages; the rest of the heap keeps its path.
  check(uc_mem_protect(uc_, begin, end - begin, sealed ? UC_PROT_READ | UC_PROT_EXEC : UC_PROT_ALL),
        "sealing an image's code");
}

}  // namespace phonesim::arm
