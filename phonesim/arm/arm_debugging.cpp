#include "phonesim/arm/arm_debugging.h"

#include "phonesim/gdb/firmware_library.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace phonesim {

ArmDebugging::ArmDebugging(arm::ArmCpu& cpu, Memory& memory, gdb::Listener& listener, std::function<void()> end_run,
                           std::function<void(double)> held)
    : cpu_(cpu), memory_(memory), debugger_(listener, *this), end_run_(std::move(end_run)), held_(std::move(held)) {
  cpu_.set_debugging(this);
  write_firmware_file();
}

ArmDebugging::~ArmDebugging() {
  cpu_.set_debugging(nullptr);
  remove_firmware_file();
}

void ArmDebugging::write_firmware_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/phonesim-firmware-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  const std::string bytes = gdb::firmware_library(arm::ArmCpu::kPageSize);
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (written) {
    firmware_file_ = path;
  } else {
    ::unlink(path.c_str());
  }
}

void ArmDebugging::remove_firmware_file() {
  if (!firmware_file_.empty()) ::unlink(firmware_file_.c_str());
  firmware_file_.clear();
}

void ArmDebugging::attach() {
  // Before the script's first line no image runs: a step is the first instruction of the first call.
  if (resume(debugger_.attach())) cpu_.step_next();
}

void ArmDebugging::placed(const void* key, gdb::PlacedImage image) {
  images_.emplace_back(key, std::move(image));
  libraries_changed();
}

void ArmDebugging::freed(const void* key) {
  const auto gone = std::remove_if(images_.begin(), images_.end(), [&](const auto& i) { return i.first == key; });
  if (gone == images_.end()) return;
  images_.erase(gone, images_.end());
  libraries_changed();
}

void ArmDebugging::libraries_changed() {
  // The loader runs outside every image: a step asked for here is the next instruction of an image.
  if (debugger_.attached() && stop({gdb::kSigTrap, true})) cpu_.step_next();
}

void ArmDebugging::exited(int status) {
  debugger_.exited(status);
  remove_firmware_file();
}

void ArmDebugging::serve_new_debugger() {
  // The processor stands outside every image, as at the first attach: a step is the first instruction of the call
  // to come.
  if (debugger_.connected_meanwhile() && stop({gdb::kSigTrap})) cpu_.step_next();
}

bool ArmDebugging::halted(Halt why) {
  int signal = gdb::kSigTrap;
  if (why == Halt::interrupt) signal = gdb::kSigInt;
  if (why == Halt::bad_access) signal = gdb::kSigSegv;
  if (why == Halt::bad_instruction) signal = gdb::kSigIll;
  return stop({signal});
}

bool ArmDebugging::stop(const gdb::Stop& stop) {
  const auto began = std::chrono::steady_clock::now();
  const gdb::Resume how = debugger_.stopped(stop);
  held_(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  return resume(how);
}

bool ArmDebugging::interrupted() { return debugger_.interrupted(); }

bool ArmDebugging::resume(gdb::Resume how) {
  switch (how) {
    case gdb::Resume::go: return false;
    case gdb::Resume::step: return true;
    case gdb::Resume::detach:
      // The phone runs on alone, as if no debugger had come, but the port is watched for the next one.
      cpu_.remove_breakpoints();
      return false;
    case gdb::Resume::kill:
      remove_firmware_file();
      end_run_();
      return false;
  }
  return false;
}

std::size_t ArmDebugging::each_page(std::uint32_t address, std::size_t size,
                                    const std::function<void(std::uint8_t*, std::size_t, std::size_t)>& use) {
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = std::uint64_t{address} + done;
    const std::uint64_t page_end = (at / arm::ArmCpu::kPageSize + 1) * arm::ArmCpu::kPageSize;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, page_end - at));
    std::uint8_t* host = at > 0xFFFFFFFFu ? nullptr : memory_.host(static_cast<fw::word>(at), n);
    if (!host) break;
    use(host, done, n);
    done += n;
  }
  return done;
}

std::size_t ArmDebugging::read_memory(std::uint32_t address, std::uint8_t* out, std::size_t size) {
  return each_page(address, size, [&](std::uint8_t* host, std::size_t done, std::size_t n) {
    std::memcpy(out + done, host, n);
  });
}

std::size_t ArmDebugging::write_memory(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
  // Wholly or not at all: a write that would cross the map's edge changes nothing.
  if (each_page(address, size, [](std::uint8_t*, std::size_t, std::size_t) {}) != size) return 0;
  const std::size_t written = each_page(address, size, [&](std::uint8_t* host, std::size_t done, std::size_t n) {
    std::memcpy(host, data + done, n);
  });
  // Code the processor translated before must be read again.
  if (written) cpu_.forget_code(address, static_cast<std::uint32_t>(written));
  return written;
}

std::vector<gdb::PlacedImage> ArmDebugging::images() {
  std::vector<gdb::PlacedImage> all;
  if (!firmware_file_.empty()) all.push_back({firmware_file_, {cpu_.return_address() - gdb::kFirmwareLead}});
  for (const auto& [key, image] : images_) all.push_back(image);
  return all;
}

}  // namespace phonesim
