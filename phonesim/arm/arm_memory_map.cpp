// The phone's memory handed to unicorn: each mapping with what the images may do there.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

namespace {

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
  check(uc_mem_map_ptr(uc_, base, size, protection(use), host), "mapping the phone's memory");
  return host;
}

}  // namespace phonesim::arm
