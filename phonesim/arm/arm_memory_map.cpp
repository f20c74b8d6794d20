// The phone's memory as the processor and the firmware both see it: host memory mapped at phone addresses.
#include "phonesim/arm/arm_cpu.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <stdexcept>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

namespace {

std::uint32_t protection(ArmCpu::Use use) {
  switch (use) {
    case ArmCpu::Use::read: return UC_PROT_READ;
    case ArmCpu::Use::read_and_run: return UC_PROT_READ | UC_PROT_EXEC;
    default: return UC_PROT_ALL;
  }
}

}  // namespace

std::uint8_t* ArmCpu::map(Address base, std::uint32_t size, Use use) {
  size = (size + kPageSize - 1) & ~(kPageSize - 1);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("no host memory for the phone");
  const uc_err error = uc_mem_map_ptr(uc_, base, size, protection(use), memory);
  if (error != UC_ERR_OK) {
    munmap(memory, size);
    check(error, "mapping the phone's memory");
  }
  auto* host = static_cast<std::uint8_t*>(memory);
  const Mapping mapping{base, size, host, use};
  mappings_.insert(std::upper_bound(mappings_.begin(), mappings_.end(), base,
                                    [](Address a, const Mapping& m) { return a < m.base; }),
                   mapping);
  return host;
}

const ArmCpu::Mapping* ArmCpu::mapping_of(Address address, std::uint32_t size) const {
  // Services read the same mapping again and again (the heap, a stack).
  if (last_mapping_ < mappings_.size()) {
    const Mapping& last = mappings_[last_mapping_];
    if (address >= last.base && std::uint64_t{address} - last.base + size <= last.size) return &last;
  }
  auto it = std::upper_bound(mappings_.begin(), mappings_.end(), address,
                             [](Address a, const Mapping& m) { return a < m.base; });
  if (it == mappings_.begin()) return nullptr;
  --it;
  if (std::uint64_t{address} - it->base + size > it->size) return nullptr;
  last_mapping_ = static_cast<std::size_t>(it - mappings_.begin());
  return &*it;
}

std::uint8_t* ArmCpu::host(Address address, std::uint32_t size) const {
  const Mapping* mapping = mapping_of(address, size);
  return mapping ? mapping->host + (address - mapping->base) : nullptr;
}

bool ArmCpu::images_may_write(Address address, std::uint32_t size) const {
  const Mapping* mapping = mapping_of(address, size);
  return mapping && mapping->use == Use::any;
}

Address ArmCpu::address_of(const void* bytes) const {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  for (const Mapping& m : mappings_)
    if (at >= m.host && at < m.host + m.size) return m.base + static_cast<Address>(at - m.host);
  return 0;
}

}  // namespace phonesim::arm
