// A 16-bit mono PCM WAVE file that grows as the player plays; its header is kept true after every append, so the
// file is whole however the emulator ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace phonesim {

class WavWriter {
 public:
  ~WavWriter();
  // Starts the file at `path` with `rate` samples a second; false if it cannot be written.
  bool open(const std::string& path, std::uint32_t rate);
  bool is_open() const { return file_ != nullptr; }
  void append(const std::int16_t* samples, std::size_t count);

 private:
  void write_header();
  std::FILE* file_ = nullptr;
  std::uint32_t rate_ = 0;
  std::uint32_t data_bytes_ = 0;
};

}  // namespace phonesim
