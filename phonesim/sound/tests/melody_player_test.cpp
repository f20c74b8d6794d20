#include "phonesim/sound/melody_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "phonesim/sound/sound.h"
#include "phonesim/testing/test_phone.h"

namespace phonesim {
namespace {

constexpr std::size_t kHeader = 60, kRing = 32768, kHalf = kRing / 2, kImage = kHeader + kRing;
constexpr word kX65Parameters = 0xA0FD426C;

// A phone with the melody player, and an IMA ADPCM image at 16 kHz in the firmware's memory: a half of the ring
// lasts 64 blocks of 505 samples, 436 ticks.
class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    attach_sound(phone);
    phone.log.set_listener([this](const std::string& line) { lines.push_back(line); });
    block = reinterpret_cast<word*>(phone.door(fw::kReadFirmwareWord, &kX65Parameters, 1));
    image = static_cast<std::uint8_t*>(phone.heap.allocate(kImage, nullptr));
    const std::uint8_t header[kHeader] = {
        'R', 'I', 'F', 'F', 0x34, 0x4D, 0x4B, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 20, 0, 0, 0, 0x11, 0, 1,
        0, 0x80, 0x3E, 0, 0, 0xAE, 0x1F, 0, 0, 0, 1, 4, 0, 2, 0, 0xF9, 0x01, 'f', 'a', 'c', 't', 4, 0, 0, 0,
        0, 0x89, 0x94, 0, 'd', 'a', 't', 'a', 0, 0x4D, 0x4B, 0};
    std::memcpy(image, header, kHeader);
    refill(0);
    control() = 128;
  }
  void TearDown() override { phone.heap.release(phone.address_of(image)); }

  word& control() { return block[-28]; }
  std::uint8_t* ring() { return image + kHeader; }
  std::size_t read_offset() { return block[7] - reinterpret_cast<word>(ring()); }
  // Fresh blocks into one half, as the deliverable's refill writes them.
  void refill(int half) {
    std::memset(ring() + half * kHalf, 0x11, kHalf);
    for (std::size_t b = half * kHalf; b < (half + 1) * kHalf; b += 256) ring()[b + 3] = 0;
  }
  void play() {
    const word args[6] = {17, reinterpret_cast<word>(image), kImage, 0xFFFF, 0, 0};
    phone.door(0x99, args, 6);
  }
  long count(const std::string& word_) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(" " + word_) != std::string::npos; });
  }

  testing::TestPhone card;
  Phone& phone = card.phone();
  std::vector<std::string> lines;
  word* block = nullptr;
  std::uint8_t* image = nullptr;
};

TEST_F(Player, ReadsAtTheHeadersRateAndKeepsUpWithTimelyRefills) {
  play();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "0 player start 16000 1 32828");
  EXPECT_EQ(block[8], reinterpret_cast<word>(image + kImage)) << "the ring ends with the image";
  phone.run(216);
  EXPECT_EQ(read_offset(), 16000 / 505 * 256u) << "one second in, the block then playing";
  // The deliverable's way: the half the read address is not in, soon after it left it.
  int due = 1;
  for (int t = 0; t < 40 * 216; t += 16) {
    phone.run(16);
    const bool in_second = read_offset() >= kHalf;
    if ((due == 1 && !in_second) || (due == 0 && in_second && read_offset() > kHalf)) {
      refill(due);
      due ^= 1;
    }
  }
  EXPECT_EQ(count("underrun"), 0);
  EXPECT_EQ(count("player stop"), 0);
}

TEST_F(Player, CountsEachStretchOfBlocksThatWereNotRefilled) {
  play();
  phone.run(400);
  EXPECT_EQ(count("underrun"), 0);
  phone.run(100);  // into the second half, never refilled
  EXPECT_EQ(count("underrun 1"), 1);
  refill(0);
  phone.run(436);  // the first half is fresh again
  refill(0);
  phone.run(436);  // the second half is still stale
  EXPECT_EQ(count("underrun"), 2);
  EXPECT_EQ(count("underrun 2"), 1);
}

TEST_F(Player, StopsWhenTheControlWordIsClearedOrTheImageGoes) {
  play();
  phone.run(50);
  control() = 0;
  phone.run(8);
  EXPECT_EQ(count("player stop"), 1);
  control() = 128;
  play();
  phone.run(50);
  phone.heap.release(phone.address_of(image));
  image = static_cast<std::uint8_t*>(phone.heap.allocate(1, nullptr));  // for TearDown
  phone.run(8);
  EXPECT_EQ(count("player stop"), 2);
}

TEST_F(Player, RefusesAnImageItCannotPlay) {
  image[20] = 1;  // PCM
  EXPECT_THROW(play(), Fault);
  image[20] = 0x11;
  image[24] = image[25] = 0;  // no rate
  EXPECT_THROW(play(), Fault);
}

}  // namespace
}  // namespace phonesim
