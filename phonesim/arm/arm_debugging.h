// The debugger attached to the phone's processor: the remote protocol's target over the emulated ARM, the phone's
// memory and the images the loader placed.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/core/memory.h"
#include "phonesim/gdb/debugger.h"
#include "phonesim/gdb/target.h"

namespace phonesim {

class ArmDebugging : public gdb::Target, public arm::Debugging {
 public:
  // `end_run` ends the phone's run when the debugger kills it; it does not return. `held` is told how many real
  // seconds each stop held the processor.
  ArmDebugging(arm::ArmCpu& cpu, Memory& memory, gdb::Listener& listener, std::function<void()> end_run,
               std::function<void(double)> held);
  ~ArmDebugging() override;

  // Waits for the debugger and serves it until it lets the phone run.
  void attach();
  // The loader placed or freed an image (`key` names it): the debugger reads its symbols or drops them.
  void placed(const void* key, gdb::PlacedImage image);
  void freed(const void* key);
  void exited(int status);
  // The phone waits and runs no image code: a debugger that connected meanwhile is served now.
  void serve_new_debugger();

  // ---- arm::Debugging
  bool halted(Halt why) override;
  bool interrupted() override;

  // ---- gdb::Target
  std::uint32_t read_register(int number) override { return cpu_.core_register(number); }
  void write_register(int number, std::uint32_t value) override { cpu_.set_core_register(number, value); }
  std::size_t read_memory(std::uint32_t address, std::uint8_t* out, std::size_t size) override;
  std::size_t write_memory(std::uint32_t address, const std::uint8_t* data, std::size_t size) override;
  bool insert_breakpoint(std::uint32_t address, int) override { return cpu_.add_breakpoint(address); }
  bool remove_breakpoint(std::uint32_t address, int) override { return cpu_.remove_breakpoint(address); }
  std::vector<gdb::PlacedImage> images() override;

 private:
  // Serves the debugger at a stop, timing it; whether to step.
  bool stop(const gdb::Stop& stop);
  // The debugger reads the library list again; a step it asks for meanwhile is the next instruction of an image.
  void libraries_changed();
  void write_firmware_file();
  void remove_firmware_file();
  // Carries out what the debugger asked at a stop; whether to step.
  bool resume(gdb::Resume how);
  // The phone's memory from `address` on, a page at a time; how many bytes `use` was given.
  std::size_t each_page(std::uint32_t address, std::size_t size,
                        const std::function<void(std::uint8_t* host, std::size_t done, std::size_t n)>& use);

  arm::ArmCpu& cpu_;
  Memory& memory_;
  gdb::Debugger debugger_;
  std::function<void()> end_run_;
  std::function<void(double)> held_;
  std::vector<std::pair<const void*, gdb::PlacedImage>> images_;
  // The firmware's page as a library of one function (gdb/firmware_library.h), in a file of its own while the
  // debugger may read it; empty when it could not be written.
  std::string firmware_file_;
};

}  // namespace phonesim
