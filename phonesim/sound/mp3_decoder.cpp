#include "phonesim/sound/mp3_decoder.h"

#include <mpg123.h>

#include <cstring>

namespace phonesim {

namespace {

// Layer III frame headers (ISO/IEC 11172-3 and 13818-3, with the 2.5 extension): bit rates in kbit/s by index,
// sample rates in hertz by index.
constexpr int kBitrateMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitrateMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kSampleRate[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
constexpr int kHeaderBytes = 4;

struct Header {
  int version;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int rate_index;
  int bitrate;  // bit/s
  int sample_rate;
  int frame_bytes;
  int samples;  // per channel
};

// Reads the four header bytes at `p`; false unless they open a Layer III frame of a fixed bit rate.
bool parse_header(const std::uint8_t* p, Header& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  static constexpr int kVersionByBits[4] = {2, -1, 1, 0};
  h.version = kVersionByBits[(p[1] >> 3) & 3];
  const int layer_bits = (p[1] >> 1) & 3;
  const int bitrate_index = p[2] >> 4;
  h.rate_index = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  const int emphasis = p[3] & 3;
  // Free-format streams (bit rate index 0) carry no frame length in the header; they are not taken.
  if (h.version < 0 || layer_bits != 1 || bitrate_index == 0 || bitrate_index == 15 || h.rate_index == 3 ||
      emphasis == 2)
    return false;
  h.bitrate = (h.version == 0 ? kBitrateMpeg1 : kBitrateMpeg2)[bitrate_index] * 1000;
  h.sample_rate = kSampleRate[h.version][h.rate_index];
  h.samples = h.version == 0 ? 1152 : 576;
  h.frame_bytes = (h.version == 0 ? 144 : 72) * h.bitrate / h.sample_rate + padding;
  return true;
}

// A header is taken for a frame only when the frame after it, if it lies within the bytes at hand, opens with a
// header of the same stream: a sync pattern inside a tag or damaged data rarely passes that.
bool frame_at(const std::uint8_t* p, int count, Header& h) {
  if (count < kHeaderBytes || !parse_header(p, h)) return false;
  if (h.frame_bytes + kHeaderBytes > count) return true;
  Header next;
  return parse_header(p + h.frame_bytes, next) && next.version == h.version && next.rate_index == h.rate_index;
}

bool open_stream(mpg123_handle* handle) {
  // Whole frames are fed one at a time, so each comes out as soon as it goes in; the encoder's info frame plays
  // as the silent frame it is, which keeps one output per input frame.
  const long flags = MPG123_MONO_LEFT | MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME;
  if (mpg123_param(handle, MPG123_FLAGS, flags, 0) != MPG123_OK) return false;
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16);
  return mpg123_open_feed(handle) == MPG123_OK;
}

void silence(std::int16_t* output, int samples) { std::memset(output, 0, sizeof(std::int16_t) * samples); }

// Drops whatever the stream was fed; the formats and flags stay with the handle.
void restart(mpg123_handle* handle) {
  mpg123_close(handle);
  mpg123_open_feed(handle);
}

}  // namespace

Mp3Decoder::Mp3Decoder() : handle_(mpg123_new(nullptr, nullptr)) {
  if (handle_ && !open_stream(handle_)) {
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
}

Mp3Decoder::~Mp3Decoder() {
  if (handle_) mpg123_delete(handle_);
}

void Mp3Decoder::clear() {
  if (handle_) restart(handle_);
  last_ = {};
}

int find_sync_word(const std::uint8_t* buffer, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    const void* hit = std::memchr(buffer + i, 0xFF, static_cast<std::size_t>(count - 1 - i));
    if (!hit) return -1;
    i = static_cast<int>(static_cast<const std::uint8_t*>(hit) - buffer);
    if ((buffer[i + 1] & 0xE0) == 0xE0) return i;
  }
  return -1;
}

int Mp3Decoder::decode(const std::uint8_t** input, int* bytes_left, std::int16_t* output) {
  Header h;
  if (!frame_at(*input, *bytes_left, h)) return fw::kMp3InvalidFrameHeader;
  if (h.frame_bytes > *bytes_left) {
    silence(output, h.samples);
    return fw::kMp3InputUnderflow;
  }
  last_ = {h.bitrate, 1, h.sample_rate, 16, h.samples, 3, h.version};
  if (!handle_) {
    silence(output, h.samples);
    *input += h.frame_bytes;
    *bytes_left -= h.frame_bytes;
    return fw::kMp3FrameNotDecoded;
  }
  int result = mpg123_feed(handle_, *input, static_cast<std::size_t>(h.frame_bytes));
  *input += h.frame_bytes;
  *bytes_left -= h.frame_bytes;
  off_t frame_number = 0;
  unsigned char* audio = nullptr;
  std::size_t bytes = 0;
  if (result == MPG123_OK) {
    do result = mpg123_decode_frame(handle_, &frame_number, &audio, &bytes);
    while (result == MPG123_NEW_FORMAT);
  }
  if (result != MPG123_OK || bytes == 0) {
    silence(output, h.samples);
    // A decoder that lost its way keeps what it was fed: start it afresh so nothing piles up.
    if (result != MPG123_OK && result != MPG123_NEED_MORE) restart(handle_);
    return fw::kMp3FrameNotDecoded;
  }
  const int got = static_cast<int>(bytes / sizeof(std::int16_t));
  const int taken = got < h.samples ? got : h.samples;
  std::memcpy(output, audio, sizeof(std::int16_t) * taken);
  silence(output + taken, h.samples - taken);
  return fw::kMp3Ok;
}

}  // namespace phonesim
