#include "phonesim/sound/mp3_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ringtone_player/tests/fixtures.h"

namespace phonesim {
namespace {

using tolvane::testing::fixture;

TEST(FindSyncWord, FindsTheFirstElevenSetBits) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int offset;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90}, 0},
      {{0x00, 0xFF, 0xE0}, 1},
      {{0xFF, 0xDF, 0xFF, 0xE2}, 2},  // 0xDF lacks the third bit
      {{0x12, 0x34, 0xFF}, -1},       // a last 0xFF has no second byte
      {{0xFF}, -1},
      {{}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_sync_word(c.bytes.data(), static_cast<int>(c.bytes.size())), c.offset);
}

TEST(Mp3Decoder, RefusesWhatIsNoFrameAndTouchesNothing) {
  Mp3Decoder decoder;
  // Sync patterns that open no Layer III frame: Layer I, a bad bit rate, a reserved rate, free format, and a
  // header whose next frame is not where it says.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {0xFF, 0xFF, 0x90, 0x64}, {0xFF, 0xFB, 0xF0, 0x64}, {0xFF, 0xFB, 0x9C, 0x64},
      {0xFF, 0xFB, 0x00, 0x64}, {0xFF, 0xE0, 0x00, 0x00}, {0xFF, 0xFB, 0x90, 0x64}};
  for (auto bytes : cases) {
    bytes.resize(2000, 0x55);
    const std::uint8_t* at = bytes.data();
    int left = static_cast<int>(bytes.size());
    std::int16_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(decoder.decode(&at, &left, out), fw::kMp3InvalidFrameHeader);
    EXPECT_EQ(at, bytes.data());
    EXPECT_EQ(left, 2000);
    EXPECT_EQ(out[0], 7);
  }
  EXPECT_EQ(decoder.last_frame().samprate, 0) << "no Layer III frame yet";
}

// Every frame of the file in turn, as the stream takes them.
struct Decoded {
  fw::MP3FrameInfo info{};
  std::vector<std::int16_t> samples;
  int frames = 0;
};
Decoded decode_file(const std::string& bytes) {
  Decoded d;
  Mp3Decoder decoder;
  const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int left = static_cast<int>(bytes.size());
  for (;;) {
    const int offset = find_sync_word(at, left);
    if (offset < 0) break;
    at += offset;
    left -= offset;
    std::int16_t out[fw::kMp3MaxFrameSamples];
    const int result = decoder.decode(&at, &left, out);
    if (result == fw::kMp3InvalidFrameHeader) {
      ++at;
      --left;
      continue;
    }
    if (result == fw::kMp3InputUnderflow) break;
    d.info = decoder.last_frame();
    d.samples.insert(d.samples.end(), out, out + d.info.outputSamps);
    ++d.frames;
  }
  return d;
}

double rms(const std::vector<std::int16_t>& s, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(s.size() - from));
}

TEST(Mp3Decoder, DecodesEveryVersionToOneChannelAtItsOwnRate) {
  struct Case {
    const char* file;
    int rate;
    int version;
    int samples;
  };
  const Case cases[] = {
      {"music44.mp3", 44100, 0, 1152}, {"right_only.mp3", 22050, 1, 576}, {"mono16.mp3", 16000, 1, 576},
      {"mono8.mp3", 8000, 2, 576}};
  for (const Case& c : cases) {
    const Decoded d = decode_file(fixture(c.file));
    ASSERT_GT(d.frames, 10) << c.file;
    EXPECT_EQ(d.info.samprate, c.rate) << c.file;
    EXPECT_EQ(d.info.version, c.version) << c.file;
    EXPECT_EQ(d.info.nChans, 1) << c.file;
    EXPECT_EQ(d.info.outputSamps, c.samples) << c.file;
    EXPECT_EQ(d.info.layer, 3) << c.file;
    EXPECT_EQ(d.info.bitsPerSample, 16) << c.file;
    // Every frame gives its full count, so the stream's timing holds.
    EXPECT_EQ(d.samples.size(), std::size_t(d.frames) * c.samples) << c.file;
  }
}

TEST(Mp3Decoder, TakesTheLeftChannel) {
  // Left silent, right a loud tone.
  const Decoded d = decode_file(fixture("right_only.mp3"));
  EXPECT_LT(rms(d.samples, 0), 30);
  const Decoded music = decode_file(fixture("music44.mp3"));
  EXPECT_GT(rms(music.samples, 0), 1000);
}

}  // namespace
}  // namespace phonesim
