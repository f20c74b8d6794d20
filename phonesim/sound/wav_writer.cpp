/*
 * Writes a 16-bit mono PCM WAVE file: open writes the 44-byte header with no data, and each append
 * writes its samples at the end, rewrites the header with the new length and flushes, so the sizes
 * stay right between appends.
 */
#include "phonesim/sound/wav_writer.h"

namespace phonesim {

namespace {
constexpr long kHeaderBytes = 44;

void put16(unsigned char*& at, std::uint16_t v) {
  *at++ = static_cast<unsigned char>(v);
  *at++ = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char*& at, std::uint32_t v) {
  put16(at, static_cast<std::uint16_t>(v));
  put16(at, static_cast<std::uint16_t>(v >> 16));
}
void tag(unsigned char*& at, const char* four) {
  for (int i = 0; i < 4; ++i) *at++ = static_cast<unsigned char>(four[i]);
}
}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, std::uint32_t rate) {
  file_ = std::fopen(path.c_str(), "wb");
  rate_ = rate;
  data_bytes_ = 0;
  if (file_) write_header();
  return file_ != nullptr;
}

void WavWriter::write_header() {
  unsigned char header[kHeaderBytes];
  unsigned char* at = header;
  tag(at, "RIFF");
  // The RIFF size counts what follows its field: 36 more header bytes plus the data, so 100
  // samples give 36 + 200 = 236.
  put32(at, 36 + data_bytes_);
  tag(at, "WAVE");
  tag(at, "fmt ");
  put32(at, 16);
  put16(at, 1);  // PCM
  put16(at, 1);  // mono
  put32(at, rate_);
  put32(at, rate_ * 2);
  put16(at, 2);
  put16(at, 16);
  tag(at, "data");
  put32(at, data_bytes_);
  // Back to the end afterwards, so the next append's samples land after the data.
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, file_);
  std::fseek(file_, 0, SEEK_END);
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
  if (!file_) return;
  unsigned char bytes[2];
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* at = bytes;
    put16(at, static_cast<std::uint16_t>(samples[i]));
    std::fwrite(bytes, 1, 2, file_);
  }
  data_bytes_ += static_cast<std::uint32_t>(2 * count);
  write_header();
  std::fflush(file_);
}

}  // namespace phonesim
