// Phone time as the window runs it: with a steady desk clock, 216 ticks a second, leaving out the time a debugger
// held the processor (the phone stood still then), and skipping what a stalled desk would have it race through.
#pragma once

#include <cstdint>

#include "frame/services.h"

namespace phonesim::window {

class PhoneClock {
 public:
  static constexpr double kTicksPerSecond = fw::kTicksPerSecond;
  // A desk that stalled longer than a second (a suspended laptop) skips phone time rather than racing to catch up.
  static constexpr std::uint64_t kMostCatchUp = fw::kTicksPerSecond;

  // The phone stands at `tick` when the desk's clock reads `seconds`; a debugger has held it `held` seconds so far.
  void start(std::uint64_t tick, double seconds, double held);
  // The tick the phone should reach by `seconds`, with `held` seconds held in all and the phone standing at `now`.
  std::uint64_t target(std::uint64_t now, double seconds, double held);
  // The tick the clock started from.
  std::uint64_t started_tick() const { return started_tick_; }

 private:
  std::uint64_t started_tick_ = 0;
  double started_at_ = 0;
  double held_at_start_ = 0;
  std::uint64_t skipped_ = 0;  // ticks of the desk's time the phone never ran
};

}  // namespace phonesim::window
