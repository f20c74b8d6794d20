#include "phonesim/window/sound_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace phonesim::window {
namespace {

constexpr int kRate = 8000;
constexpr std::size_t kLead = 800;    // 0.1 s
constexpr std::size_t kBurst = 133;   // a frame's worth, about 1/60 s
constexpr std::size_t kCard = 160;    // the card takes 20 ms at a time

// The phone and the card on one timeline, a millisecond a step. The phone's clock follows the desk's: after a
// stall it catches up, pushing what the missed frames would have pushed, each at its own phone time.
struct Line {
  SoundQueue queue{kLead};
  double now = 0;
  double phone = 0;  // phone time made so far
  double pulled_until = 0;
  std::vector<std::int16_t> out;

  void run(double seconds, bool phone_stalled = false, bool sounding = true) {
    const std::vector<std::int16_t> burst(kBurst, 1000);
    const double frame = double(kBurst) / kRate;
    for (const double end = now + seconds; now < end; now += 0.001) {
      while (!phone_stalled && now - phone >= frame) {
        phone += frame;
        if (sounding) queue.push(burst.data(), burst.size(), kRate, phone, now);
      }
      if (now - pulled_until >= double(kCard) / kRate) {
        out.resize(kCard);
        queue.pull(out.data(), kCard, kRate, now);
        pulled_until = now;
      }
    }
  }
};

TEST(SoundQueue, SteadySoundHasNoDropouts) {
  Line line;
  line.run(3.0);
  EXPECT_EQ(line.queue.dropouts(), 0u);
  // All of it but the lead and what the card has yet to take.
  EXPECT_GT(double(line.queue.played()) / kRate, 3.0 - 0.25);
  EXPECT_LE(double(line.queue.played()) / kRate, 3.0);
}

TEST(SoundQueue, AStalledDeskIsADropoutEvenWhenTheStallIsLong) {
  for (double stall : {0.08, 0.5, 2.0}) {
    Line line;
    line.run(1.0);
    line.run(stall, /*phone_stalled=*/true);
    line.run(1.0);
    // The phone's clock catches up: its next pushes follow on in phone time, so this is the same sound.
    EXPECT_EQ(line.queue.dropouts(), stall > 0.1 ? 1u : 0u) << "stall " << stall;
  }
}

TEST(SoundQueue, SilenceBetweenTwoSoundsIsNoDropout) {
  Line line;
  line.run(1.0);
  line.run(1.0, false, /*sounding=*/false);
  line.run(1.0);
  EXPECT_EQ(line.queue.dropouts(), 0u);
}

TEST(SoundQueue, ASoundShorterThanTheLeadIsPlayedAllTheSame) {
  SoundQueue queue(kLead);
  const std::vector<std::int16_t> blip(100, 7);
  queue.push(blip.data(), blip.size(), kRate, 0, 0);
  std::vector<std::int16_t> out(kCard);
  queue.pull(out.data(), kCard, kRate, 0.01);
  EXPECT_EQ(out[0], 0) << "waits for the lead while more may come";
  queue.pull(out.data(), kCard, kRate, 0.5);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[99], 7);
  EXPECT_EQ(out[100], 0);
  EXPECT_EQ(queue.played(), 100u);
  EXPECT_EQ(queue.dropouts(), 0u);
}

TEST(SoundQueue, NeverLagsMoreThanASecondBehindThePhone) {
  SoundQueue queue(kLead);
  const std::vector<std::int16_t> second(kRate, 1);
  for (int i = 0; i < 5; ++i) queue.push(second.data(), second.size(), kRate, i, i);
  std::vector<std::int16_t> out(kRate * 5);
  queue.pull(out.data(), out.size(), kRate, 5);
  EXPECT_EQ(queue.played(), std::uint64_t(kRate) + kLead);
}

}  // namespace
}  // namespace phonesim::window
