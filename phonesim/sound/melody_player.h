// The firmware's melody player as it plays an IMA ADPCM WAVE image from memory: it takes block after block at the
// rate the image's header gives, moves the read address in its parameter block, wraps around the image's data as
// a ring, and stops when its control word is cleared or the image's memory goes away.
#pragma once

#include <cstdint>

#include "frame/services_sound.h"
#include "phonesim/core/phone.h"
#include "phonesim/sound/wav_writer.h"

namespace phonesim {

class MelodyPlayer {
 public:
  explicit MelodyPlayer(Phone& phone) : phone_(phone) {}
  MelodyPlayer(const MelodyPlayer&) = delete;
  MelodyPlayer& operator=(const MelodyPlayer&) = delete;

  // Where the firmware keeps the parameter block (the word at the family's fixed address holds this).
  word parameter_block();
  // Service 0x99: plays the image at `address` (`image` its bytes), `bytes` long. A running play is replaced.
  void start(Image* owner, word address, std::uint8_t* image, std::size_t bytes);
  void image_gone(Image* image);

 private:
  // The control word and the block (16 words) lie in the phone's memory, in the layout of its images' words.
  static constexpr std::size_t kControlWords = fw::kPlayerControlWordsBefore;
  static constexpr std::size_t kBlockWords = 16;

  word get(std::size_t index);
  void set(std::size_t index, word value);
  word control() { return get(0); }
  void step();
  void take_block(std::uint64_t number);
  void stop();

  Phone& phone_;
  void* memory_ = nullptr;  // the firmware's block, made when first asked for
  bool playing_ = false;
  Image* owner_ = nullptr;
  std::uint8_t* ring_ = nullptr;
  word ring_address_ = 0;
  std::size_t ring_blocks_ = 0;
  std::uint32_t rate_ = 0;
  std::uint64_t start_tick_ = 0;
  std::uint64_t taken_ = 0;  // blocks taken since the start
  bool starved_ = false;     // the last block taken had not been refilled
  unsigned underruns_ = 0;
  Scheduler::Key next_{};
  WavWriter wav_;
};

}  // namespace phonesim
