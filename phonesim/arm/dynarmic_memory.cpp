// The phone's memory handed to the recompiler: what the images may write lies in its page table for direct access;
// what they may only read, and what is not there, reaches the callbacks, where a bad access stops the image.
#include <cstring>

#include "phonesim/arm/dynarmic_cpu.h"

namespace phonesim::arm {

std::uint8_t* DynarmicCpu::map(Address base, std::uint32_t size, Use use) {
  std::uint8_t* host = add_mapping(base, size, use);
  if (use == Use::any || use == Use::data)
    for (std::uint32_t page = 0; page < size; page += kPageSize) (*page_table_)[(base + page) / kPageSize] = host + page;
  return host;
}

void DynarmicCpu::forget_translations(Address begin, Address end) { jit_->InvalidateCacheRange(begin, end - begin); }

void DynarmicCpu::seal_pages(Address begin, Address end, bool sealed) {
  // Out of the page table, sealed pages reach the callbacks, which refuse a store there.
  for (Address page = begin; page < end; page += kPageSize)
    (*page_table_)[page / kPageSize] = sealed ? nullptr : host(page, kPageSize);
}

namespace {

// The first address of an access of `size` at `at` that `cpu` has no memory for.
template <typename Mapped>
Address first_unmapped(Address at, std::uint32_t size, Mapped mapped) {
  for (std::uint32_t i = 0; i < size; ++i)
    if (!mapped(at + i)) return at + i;
  return at;
}

}  // namespace

template <typename T>
T DynarmicCpu::read(Address at) {
  T value = 0;
  if (const std::uint8_t* bytes = host(at, sizeof(T))) {
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  stop(Stop::fault, bad_data_access(first_unmapped(at, sizeof(T), [this](Address a) { return mapped(a); }), false));
  abort_access();
  return value;
}

template <typename T>
void DynarmicCpu::write(Address at, T value) {
  if (images_may_write(at, sizeof(T)) && !sealed_holding(at) && !sealed_holding(at + sizeof(T) - 1)) {
    std::memcpy(host(at, sizeof(T)), &value, sizeof(T));
    return;
  }
  stop(Stop::fault, bad_data_access(first_unmapped(at, sizeof(T), [this](Address a) { return mapped(a); }), true));
  abort_access();
}

void DynarmicCpu::abort_access() {
  // The check after every access looks for this reason alone: any other stops the image only where the run next
  // comes back to the dispatcher, which a chain of linked blocks or a return may put off for the rest of the slice.
  jit_->HaltExecution(Dynarmic::HaltReason::MemoryAbort);
}

template std::uint8_t DynarmicCpu::read(Address);
template std::uint16_t DynarmicCpu::read(Address);
template std::uint32_t DynarmicCpu::read(Address);
template std::uint64_t DynarmicCpu::read(Address);
template void DynarmicCpu::write(Address, std::uint8_t);
template void DynarmicCpu::write(Address, std::uint16_t);
template void DynarmicCpu::write(Address, std::uint32_t);
template void DynarmicCpu::write(Address, std::uint64_t);

}  // namespace phonesim::arm
