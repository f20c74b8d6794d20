// A target for the protocol's tests: registers, one stretch of memory at 0x1000, breakpoints in a set.
#pragma once

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "phonesim/gdb/target.h"

namespace phonesim::gdb::testing {

// An in-memory Target: registers and memory are plain public arrays, so tests set and inspect them
// directly.
class FakeTarget : public Target {
 public:
  static constexpr std::uint32_t kBase = 0x1000;
  std::uint32_t registers[kRegisterCount] = {};
  // Addresses 0x1000 to 0x103F are mapped; everything else reads as nothing.
  std::uint8_t memory[64] = {};
  std::set<std::pair<std::uint32_t, int>> breakpoints;
  std::vector<PlacedImage> placed;

  std::uint32_t read_register(int number) override { return registers[number]; }
  void write_register(int number, std::uint32_t value) override { registers[number] = value; }
  std::size_t read_memory(std::uint32_t address, std::uint8_t* out, std::size_t size) override {
    const std::size_t n = inside(address, size);
    // Reads are cut at the edge and return 0 outside, as Target allows.
    if (n) std::memcpy(out, memory + (address - kBase), n);
    return n;
  }
  std::size_t write_memory(std::uint32_t address, const std::uint8_t* data, std::size_t size) override {
    // Writes are all or nothing: a write that runs past the end changes no byte.
    if (inside(address, size) != size) return 0;
    std::memcpy(memory + (address - kBase), data, size);
    return size;
  }
  bool insert_breakpoint(std::uint32_t address, int kind) override {
    // Only the first byte must be mapped. The kind is stored with the address, so a removal must
    // name the same kind.
    if (!inside(address, 1)) return false;
    breakpoints.insert({address, kind});
    return true;
  }
  bool remove_breakpoint(std::uint32_t address, int kind) override { return breakpoints.erase({address, kind}) > 0; }
  std::vector<PlacedImage> images() override { return placed; }

 private:
  // How many of `size` bytes from `address` lie in the memory.
  std::size_t inside(std::uint32_t address, std::size_t size) const {
    // For example, address 0x1030 with size 32 yields 0x1040 - 0x1030 = 16 bytes.
    if (address < kBase || address >= kBase + sizeof memory) return 0;
    return std::min<std::size_t>(size, kBase + sizeof memory - address);
  }
};

}  // namespace phonesim::gdb::testing
