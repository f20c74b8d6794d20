/*
 * Tests the stream's MP3 input side on a simulated phone card. Each test stores a fixture file,
 * points `filename` at it, runs Mp3Init and pulls samples through GetSound until MP3EOF is set.
 * The fixture registers the decoder services once per test, SetUp allocates the buffers, and
 * TearDown closes the file before freeing them.
 */
#include "ringtone_player/streaming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frame/services.h"
#include "phonesim/sound/sound.h"
#include "phonesim/testing/test_phone.h"
#include "ringtone_player/tests/fixtures.h"

namespace tolvane {
namespace {

// The stream's input side on a phone: the file on the card, the phone's decoder, the buffers the call controller
// makes.
class Stream : public ::testing::Test {
 protected:
  Stream() { phonesim::register_decoder_services(card.phone()); }
  void SetUp() override { AllocateStreamBuffers(); }
  // Mp3Init leaves the file open after a successful probe, so it is closed here before the buffers
  // and decoder go.
  void TearDown() override {
    FreeMp3();
    FreeStreamBuffers();
  }
  void open(const std::string& bytes) {
    card.put("4:\\Music\\ring.mp3", bytes);
    std::strcpy(filename, "4:\\Music\\ring.mp3");
    Mp3Init();
  }
  // The samples before the input ends.
  std::vector<std::int16_t> play() {
    std::vector<std::int16_t> out;
    while (!MP3EOF) {
      const std::int16_t sample = GetSound();
      // The call that finds the end returns 0 and sets MP3EOF, so that 0 is not counted as music.
      if (!MP3EOF) out.push_back(sample);
    }
    return out;
  }
  phonesim::testing::TestPhone card;
};

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

TEST_F(Stream, PlaysTheWholeFileAfterOneFrameOfLeadIn) {
  open(testing::fixture("mono16.mp3"));
  EXPECT_EQ(samplerate, 16000u);
  const std::vector<std::int16_t> out = play();
  ASSERT_TRUE(MP3EOF);
  // 575 silent samples, then every frame: lame wrote an info frame and 3 s of tone at 576 samples a frame.
  EXPECT_EQ(rms(out, 0, 575), 0);
  // The lead-in comes from the zeroed Wavebuf: GetSound steps framepos before reading, so from 0
  // it returns Wavebuf[1] to Wavebuf[575] before it decodes the first frame.
  const std::size_t frames = (out.size() - 575) / 576;
  EXPECT_EQ((out.size() - 575) % 576, 0u);
  EXPECT_GE(frames * 576, 3u * 16000) << "the frames left in the buffer at the end of the file play too";
  EXPECT_GT(rms(out, 8000, 40000), 10000);
}

TEST_F(Stream, StepsOverSyncPatternsInATag) {
  open(testing::fixture("tagged.mp3"));
  EXPECT_EQ(samplerate, 16000u);
  const std::vector<std::int16_t> out = play();
  ASSERT_GT(out.size(), 40000u);
  EXPECT_GT(rms(out, 8000, 40000), 10000);
}

TEST_F(Stream, PlaysTheLeftChannel) {
  open(testing::fixture("right_only.mp3"));
  EXPECT_EQ(samplerate, 22050u);
  const std::vector<std::int16_t> out = play();
  ASSERT_GT(out.size(), 60000u);
  EXPECT_LT(rms(out, 0, out.size()), 30);
}

TEST_F(Stream, EndsInSilenceOnFilesThatAreNoMusic) {
  for (const char* name : {"not_mp3.mp3", "empty.mp3", "tag_only.mp3", "truncated.mp3"}) {
    SCOPED_TRACE(name);
    open(testing::fixture(name));
    const std::vector<std::int16_t> out = play();
    EXPECT_TRUE(MP3EOF);
    EXPECT_LT(out.size(), 3 * 1152u);
    // Once MP3EOF is set, GetSound returns 0 before it reads any buffer, so silence holds for any
    // number of calls.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(GetSound(), 0);
  }
}

TEST_F(Stream, AMissingFileIsSilence) {
  std::strcpy(filename, "4:\\Music\\gone.mp3");
  // Nothing was stored under this name, so the open fails and Mp3Init sets MP3EOF before it reads
  // anything.
  Mp3Init();
  EXPECT_TRUE(MP3EOF);
  EXPECT_EQ(GetSound(), 0);
}

}  // namespace
}  // namespace tolvane
