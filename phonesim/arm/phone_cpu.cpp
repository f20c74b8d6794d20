// The phone's memory, stacks and code as both engines see them: host memory mapped at phone addresses, a stack a
// call deep, and the code each image may run.
#include "phonesim/arm/phone_cpu.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace phonesim::arm {

PhoneCpu::~PhoneCpu() {
  for (const Mapping& m : mappings_) munmap(m.host, m.size);
}

std::uint8_t* PhoneCpu::add_mapping(Address base, std::uint32_t& size, Use use) {
  size = (size + kPageSize - 1) & ~(kPageSize - 1);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("no host memory for the phone");
  auto* host = static_cast<std::uint8_t*>(memory);
  mappings_.insert(mappings_.begin() + static_cast<std::ptrdiff_t>(first_mapping_after(base)),
                   Mapping{base, size, host, use});
  page_hits_.fill(PageHit{});  // the mappings after it moved
  return host;
}

std::size_t PhoneCpu::first_mapping_after(Address address) const {
  return static_cast<std::size_t>(std::upper_bound(mappings_.begin(), mappings_.end(), address,
                                                   [](Address a, const Mapping& m) { return a < m.base; }) -
                                  mappings_.begin());
}

const PhoneCpu::Mapping* PhoneCpu::mapping_of(Address address, std::uint32_t size) const {
  const Address page = address / kPageSize;
  PageHit& hit = page_hits_[page % page_hits_.size()];
  if (hit.page == page) {
    const Mapping& mapping = mappings_[hit.mapping];
    return std::uint64_t{address} - mapping.base + size <= mapping.size ? &mapping : nullptr;
  }
  const std::size_t after = first_mapping_after(address);
  if (after == 0) return nullptr;
  const Mapping& mapping = mappings_[after - 1];
  if (address - mapping.base >= mapping.size) return nullptr;
  hit = {page, static_cast<std::uint32_t>(after - 1)};
  return std::uint64_t{address} - mapping.base + size <= mapping.size ? &mapping : nullptr;
}

std::uint8_t* PhoneCpu::host(Address address, std::uint32_t size) const {
  const Mapping* mapping = mapping_of(address, size);
  return mapping ? mapping->host + (address - mapping->base) : nullptr;
}

bool PhoneCpu::images_may_write(Address address, std::uint32_t size) const {
  const Mapping* mapping = mapping_of(address, size);
  return mapping && (mapping->use == Use::any || mapping->use == Use::data);
}

Address PhoneCpu::address_of(const void* bytes) const {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  const auto holds = [&](std::size_t i) {
    return i < mappings_.size() && at >= mappings_[i].host && at < mappings_[i].host + mappings_[i].size;
  };
  // Nearly every pointer a service hands back lies in the firmware heap.
  if (!holds(last_host_mapping_)) {
    std::size_t i = 0;
    while (i < mappings_.size() && !holds(i)) ++i;
    if (i == mappings_.size()) return 0;
    last_host_mapping_ = i;
  }
  const Mapping& m = mappings_[last_host_mapping_];
  return m.base + static_cast<Address>(at - m.host);
}

void PhoneCpu::add_firmware_code(Address address, bool runs_image_code) {
  address &= ~1u;
  // A routine's page holds zeros, harmless in either instruction set, should the processor decode one before
  // it stops or goes on at the return address. It is the firmware's: no image writes there.
  if (!mapped(address)) map(address & ~(kPageSize - 1), kPageSize, Use::read_and_run);
  firmware_code_[address] = !runs_image_code;
  for (Code& code : code_)
    if (address >= code.begin && address < code.end) code.holds_firmware_code = true;
}

int PhoneCpu::add_code(Address begin, Address end) {
  // Memory that held other code before: the processor must not run what it translated of that.
  forget_translations(begin, end);
  Code code{begin, end, true, false, 0, 0, 0, {}};
  for (const auto& [firmware, inside] : firmware_code_)
    if (firmware >= begin && firmware < end) code.holds_firmware_code = true;
  code_.push_back(code);
  return static_cast<int>(code_.size() - 1);
}

void PhoneCpu::retire_code(int id) {
  Code& code = code_[static_cast<std::size_t>(id)];
  code.live = false;
  forget_translations(code.begin, code.end);
  if (code.sealed_begin != code.sealed_end) seal_pages(code.sealed_begin, code.sealed_end, false);
  code.sealed_begin = code.sealed_end = 0;
}

void PhoneCpu::seal_code(int id, std::string owner, Address begin, Address end) {
  Code& code = code_[static_cast<std::size_t>(id)];
  code.owner = std::move(owner);
  code.sealed_begin = begin;
  code.sealed_end = end;
  if (begin != end) seal_pages(begin, end, true);
}

const PhoneCpu::Code* PhoneCpu::sealed_holding(Address at) const {
  for (const Code& code : code_)
    if (at >= code.sealed_begin && at < code.sealed_end) return &code;
  return nullptr;
}

PhoneCpu::Code* PhoneCpu::code_at(Address address) {
  if (last_code_ < code_.size()) {
    Code& last = code_[last_code_];
    if (address >= last.begin && address < last.end && last.live) return &last;
  }
  // The newest first: retired code may share its addresses with code placed since.
  for (std::size_t i = code_.size(); i-- > 0;)
    if (address >= code_[i].begin && address < code_[i].end) {
      last_code_ = i;
      return &code_[i];
    }
  return nullptr;
}

Address PhoneCpu::stack_top(int level) const {
  // The outermost call's stack is the highest: a deeper call that runs past its guard lands in a stack unused then.
  const int from_bottom = kMaxDepth - 1 - level;
  return stacks_base_ + kPageSize + static_cast<Address>(from_bottom + 1) * (kGuardSize + kStackSize);
}

std::uint32_t PhoneCpu::stack_word(Address at) const {
  std::uint32_t value = 0;
  if (const std::uint8_t* word = host(at, 4)) std::memcpy(&value, word, 4);
  return value;
}

void PhoneCpu::stack_words(Address sp, std::uint32_t* into, unsigned count) const {
  // A copy from each mapping the words lie in: near the stack's top they run past it, where they are 0 up to the
  // next mapping.
  for (unsigned i = 0; i < count;) {
    const Address at = sp + 4 * i;
    const Mapping* next;
    if (const Mapping* mapping = mapping_of(at, 4)) {
      const auto fit = static_cast<unsigned>(
          std::min<std::uint64_t>(count - i, (std::uint64_t{mapping->base} + mapping->size - at) / 4));
      std::memcpy(into + i, mapping->host + (at - mapping->base), 4 * fit);
      i += fit;
      next = mapping + 1;
    } else {
      next = mappings_.data() + first_mapping_after(at);
    }
    const Mapping* const last = mappings_.data() + mappings_.size();
    while (i < count && (next == last || std::uint64_t{sp} + 4 * i < next->base)) into[i++] = 0;
  }
}

Address PhoneCpu::push_arguments(int level, std::span<const std::uint32_t> arguments) {
  const Address top = stack_top(level);
  const std::size_t on_stack = arguments.size() > 4 ? arguments.size() - 4 : 0;
  const Address sp = (top - static_cast<Address>(4 * on_stack)) & ~7u;  // eight-byte aligned at a public call
  if (on_stack) std::memcpy(host(sp, static_cast<std::uint32_t>(4 * on_stack)), arguments.data() + 4, 4 * on_stack);
  return sp;
}

}  // namespace phonesim::arm
