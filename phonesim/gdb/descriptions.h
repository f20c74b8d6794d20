// The documents the debugger reads through qXfer: what the processor is, and which images are placed where.
#pragma once

#include <string>
#include <vector>

#include "phonesim/gdb/target.h"

namespace phonesim::gdb {

// An ARM core: r0 to r12, sp, lr, pc and cpsr, whose T bit tells the debugger ARM from Thumb code.
std::string target_description();
// The placed images as libraries, each by its file and the addresses of its loadable segments.
std::string library_list(const std::vector<PlacedImage>& images);

}  // namespace phonesim::gdb
