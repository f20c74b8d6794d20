// The firmware as the debugger sees it: a small ELF file of one function, `firmware`, covering the page every call
// into an image returns to. Its unwind table says the firmware has no caller, so a backtrace ends there, cleanly,
// and a stop at the return address shows as the firmware.
#pragma once

#include <cstdint>
#include <string>

namespace phonesim::gdb {

// The function begins this many bytes before the page: the debugger finds a caller's function at its return
// address less one, and the return address is the page's first byte.
constexpr std::uint32_t kFirmwareLead = 4;

// The file's bytes: `firmware`, covering a page of `size` bytes and the lead before it, in one segment that the
// library list places kFirmwareLead bytes before the page.
std::string firmware_library(std::uint32_t size);

}  // namespace phonesim::gdb
