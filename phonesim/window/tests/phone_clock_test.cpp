// Phone time in the window: the desk's clock less the time a debugger held the processor, and no race after a
// stall.
#include "phonesim/window/phone_clock.h"

#include <gtest/gtest.h>

namespace phonesim::window {
namespace {

TEST(PhoneClock, FollowsTheDeskLessTheTimeADebuggerHeldTheProcessor) {
  struct Case {
    const char* what;
    double held_at_start, seconds, held;
    std::uint64_t want;
  };
  // Started at tick 1000 with the desk's clock at 50 s.
  const Case cases[] = {
      {"a second of the desk is 216 ticks", 0, 51, 0, 1216},
      {"half a second held at a breakpoint is no phone time", 0, 51, 0.5, 1108},
      {"held before the window opened counts for nothing", 3, 51, 3, 1216},
      {"held all along: the phone stood still", 0, 52, 2, 1000},
      {"never before the start, whatever the figures say", 0, 50.5, 0.75, 1000},
  };
  for (const Case& c : cases) {
    PhoneClock clock;
    clock.start(1000, 50, c.held_at_start);
    EXPECT_EQ(clock.target(1000, c.seconds, c.held), c.want) << c.what;
  }
}

TEST(PhoneClock, ADeskThatStalledSkipsPhoneTimeInsteadOfRacing) {
  PhoneClock clock;
  clock.start(0, 0, 0);
  // Ten seconds gone at once: a second's worth now, the rest skipped, and from then on the desk's pace again.
  EXPECT_EQ(clock.target(0, 10, 0), PhoneClock::kMostCatchUp);
  EXPECT_EQ(clock.started_tick(), 0u) << "the window's scripted input counts phone ticks, none of them skipped";
  EXPECT_EQ(clock.target(PhoneClock::kMostCatchUp, 10.5, 0), PhoneClock::kMostCatchUp + 108);
  // A long hold is no stall: nothing to skip once it is left out.
  EXPECT_EQ(clock.target(PhoneClock::kMostCatchUp + 108, 70.5, 60), PhoneClock::kMostCatchUp + 108);
}

}  // namespace
}  // namespace phonesim::window
