// The emulator's player against ffmpeg's IMA ADPCM decoder, on a ring image written out as a WAVE file: both read
// the same header, nibble order and step index. They round a step's difference each their own way (ffmpeg as one
// product, the player as the sum the encoder forms), so within a block they may drift apart by a few units, and
// each block's first sample puts them together again.
#include "phonesim/sound/ima_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "ringtone_player/ima_adpcm.h"
#include "ringtone_player/streaming.h"

namespace {

TEST(ImaDecoder, ReadsRingBlocksAsFfmpegDoes) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  // A chirp with noise, then full-scale square waves that drive the predictor into both limits.
  constexpr std::size_t kBlocks = 96;
  std::vector<std::int16_t> pcm(kBlocks * tolvane::kBlockSamples);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 800);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const double t = double(i) / 22050;
    double v = i < pcm.size() / 2 ? 12000 * std::sin(2 * M_PI * (200 + 3000 * t) * t) + noise(random)
                                  : ((i / 40) % 2 ? 32767 : -32768);
    pcm[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  std::vector<std::uint8_t> image(tolvane::WavHdr, tolvane::WavHdr + tolvane::kHeaderBytes);
  const std::uint32_t data_bytes = kBlocks * tolvane::kBlockBytes;
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The ring image's header with sizes that tell the truth about this file.
  put32(4, static_cast<std::uint32_t>(tolvane::kHeaderBytes - 8 + data_bytes));
  put32(24, 22050);
  put32(48, static_cast<std::uint32_t>(pcm.size()));
  put32(56, data_bytes);
  std::int16_t index = 0;
  image.resize(tolvane::kHeaderBytes + data_bytes);
  for (std::size_t b = 0; b < kBlocks; ++b)
    tolvane::ImaCodeBlock(&pcm[b * tolvane::kBlockSamples],
                          &image[tolvane::kHeaderBytes + b * tolvane::kBlockBytes], index);

  const auto dir = std::filesystem::temp_directory_path() / ("ima-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ring.wav", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                         static_cast<std::streamsize>(image.size()));
  const std::string command = "ffmpeg -loglevel error -y -i " + (dir / "ring.wav").string() +
                              " -f s16le -acodec pcm_s16le " + (dir / "ring.raw").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "ring.raw", std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(raw.size(), pcm.size() * 2);

  double signal = 0, apart = 0;
  int widest = 0;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    std::int16_t ours[phonesim::kImaBlockSamples];
    phonesim::decode_ima_block(&image[tolvane::kHeaderBytes + b * tolvane::kBlockBytes], ours);
    for (std::size_t i = 0; i < phonesim::kImaBlockSamples; ++i) {
      std::int16_t theirs;
      std::memcpy(&theirs, &raw[2 * (b * phonesim::kImaBlockSamples + i)], 2);
      if (i == 0) {
        ASSERT_EQ(ours[0], theirs) << "block " << b;
      }
      signal += double(theirs) * theirs;
      apart += double(ours[i] - theirs) * (ours[i] - theirs);
      widest = std::max(widest, std::abs(ours[i] - theirs));
    }
  }
  // A wrong nibble order, step index or header would put them tens of dB further apart than this.
  EXPECT_GT(10 * std::log10(signal / apart), 40.0);
  EXPECT_LT(widest, 2000);
}

}  // namespace
