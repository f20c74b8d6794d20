// What the debugger works on: the emulated ARM processor and the phone's memory, as the remote protocol needs them.
// The ARM back end implements it; the protocol knows nothing else of phonesim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phonesim::gdb {

// r0 to r12, sp, lr, pc, then cpsr: the order of the target description, of 'g' and of 'p'.
constexpr int kRegisterCount = 17;
constexpr int kCpsr = 16;

// Breakpoint kinds as the debugger names them: the size of the instruction it replaces.
constexpr int kThumbBreakpoint = 2;
constexpr int kThumb2Breakpoint = 3;  // a 32-bit Thumb instruction
constexpr int kArmBreakpoint = 4;

// An image placed by the loader: the file the debugger reads its symbols from, and where each of its loadable
// segments lies, in the order of the file's program headers.
struct PlacedImage {
  std::string file;
  std::vector<std::uint32_t> segments;
};

class Target {
 public:
  virtual ~Target() = default;
  virtual std::uint32_t read_register(int number) = 0;
  virtual void write_register(int number, std::uint32_t value) = 0;
  // Memory of the phone's map: how many bytes from `address` on could be read (fewer at its edge).
  virtual std::size_t read_memory(std::uint32_t address, std::uint8_t* out, std::size_t size) = 0;
  // Wholly or not at all: `size`, or 0 with nothing written when the map does not hold every byte.
  virtual std::size_t write_memory(std::uint32_t address, const std::uint8_t* data, std::size_t size) = 0;
  // False when no breakpoint can stand there (no code of the phone's).
  virtual bool insert_breakpoint(std::uint32_t address, int kind) = 0;
  virtual bool remove_breakpoint(std::uint32_t address, int kind) = 0;
  virtual std::vector<PlacedImage> images() = 0;
};

}  // namespace phonesim::gdb
