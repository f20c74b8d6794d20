/*
 * Maps desk seconds to a phone tick; held time is subtracted, and any lead beyond kMostCatchUp is
 * dropped for good into skipped_.
 */
#include "phonesim/window/phone_clock.h"

#include <algorithm>

namespace phonesim::window {

void PhoneClock::start(std::uint64_t tick, double seconds, double held) {
  started_tick_ = tick;
  started_at_ = seconds;
  held_at_start_ = held;
  skipped_ = 0;
}

std::uint64_t PhoneClock::target(std::uint64_t now, double seconds, double held) {
  const double running = seconds - started_at_ - (held - held_at_start_);
  const auto ticks = std::uint64_t(std::max(0.0, running * kTicksPerSecond));
  const std::uint64_t due = started_tick_ + (ticks > skipped_ ? ticks - skipped_ : 0);
  if (due <= now + kMostCatchUp) return due;
  // For example, at now = 1000 with due = 1500, the target is 1216 and skipped_ grows by 284, so
  // later targets stay that far behind the desk.
  skipped_ += due - (now + kMostCatchUp);
  return now + kMostCatchUp;
}

}  // namespace phonesim::window
