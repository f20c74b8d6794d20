// The recorder's counts written out: a profile in callgrind's format (callgrind_annotate and KCachegrind read it)
// and a coverage map as an lcov tracefile (genhtml renders it, `lcov -a` merges several).
#pragma once

#include <ostream>

#include "phonesim/profile/recorder.h"

namespace phonesim::profile {

// Each image an object of its own; costs by instruction address and source line, under the function (inlined
// ones their own) that the debug information names; the calls between functions with their counts and inclusive
// costs. `command` is the command line that ran.
void write_callgrind(const Recorder& recorder, const std::string& command, std::ostream& out);

// Each image a test of its own (TN:NAME): every source line of it with code, with the times it ran, and every
// function compiled into it with the times it was entered; of the source files found on this machine.
void write_lcov(const Recorder& recorder, std::ostream& out);

}  // namespace phonesim::profile
