// Standard output, where the log goes: lines gather in one buffer for the process, written out in large pieces, as
// a run of the phone prints hundreds of thousands of them (a write for each costs a plain day a quarter of its time
// and more). Yet a run that ends any way leaves every line it printed: the buffer is written out when it fills,
// before a fault is handled, at exit, from the handler of a signal that ends the process, and by a thread of its own
// once a line has waited a few hundredths of a second, so that even a kill that cannot be caught (SIGKILL) loses at
// most the lines of that last moment.
#pragma once

#include <string_view>

namespace phonesim {

// The line and a line break.
void print_line(std::string_view line);
// Writes out every line printed so far.
void write_out_standard_output();
// From a signal handler about to end the process: writes out what waits, with async-signal-safe calls alone.
void write_out_standard_output_in_signal();
// Every signal that ends the process unless it is caught writes out what waits first. Installed before anything
// that catches some of them for its own ends (the desk's containment, which writes out at its own crash).
void write_out_standard_output_on_fatal_signals();

}  // namespace phonesim
