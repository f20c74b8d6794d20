#include "phonesim/sound/melody_player.h"

#include <cstring>

#include "frame/services.h"
#include "phonesim/sound/ima_decoder.h"

namespace phonesim {

namespace {

constexpr std::uint64_t kTicksPerSecond = fw::kTicksPerSecond;
// How often the player takes what is due: a block lasts 2.3 ticks at 48 kHz and 13.6 at 8 kHz.
constexpr std::uint64_t kStepTicks = 4;
constexpr std::size_t kHeaderBytes = 60;
// Blocks the player has taken carry this in their fourth byte, which every encoder writes as 0: a block that still
// carries it when the player comes round again was not refilled in time. Nothing but the player reads that byte.
constexpr std::uint8_t kTakenMark = 0xFF;
constexpr std::size_t kMarkByte = 3;

std::uint32_t le(const std::uint8_t* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// What the player takes: RIFF WAVE, IMA ADPCM (0x0011), one channel, 256-byte blocks of 505 samples, a rate.
bool playable(const std::uint8_t* image, std::size_t bytes) {
  return bytes >= kHeaderBytes + kImaBlockBytes && std::memcmp(image, "RIFF", 4) == 0 &&
         std::memcmp(image + 8, "WAVE", 4) == 0 && le(image + 20, 2) == 0x11 && le(image + 22, 2) == 1 &&
         le(image + 32, 2) == kImaBlockBytes && le(image + 38, 2) == kImaBlockSamples && le(image + 24, 4) != 0 &&
         le(image + 24, 4) <= 96000;
}

}  // namespace

word MelodyPlayer::get(std::size_t index) {
  parameter_block();
  return phone_.in_layout([&]<typename L>() -> word { return static_cast<typename L::word*>(memory_)[index]; });
}

void MelodyPlayer::set(std::size_t index, word value) {
  parameter_block();
  phone_.in_layout([&]<typename L>() { static_cast<typename L::word*>(memory_)[index] = static_cast<typename L::word>(value); });
}

word MelodyPlayer::parameter_block() {
  if (!memory_) memory_ = phone_.firmware_alloc((kControlWords + kBlockWords) * sizeof(word));
  return phone_.address_of(memory_) +
         phone_.in_layout([]<typename L>() { return kControlWords * sizeof(typename L::word); });
}

void MelodyPlayer::start(Image* owner, word address, std::uint8_t* image, std::size_t bytes) {
  if (!playable(image, bytes)) phone_.fail("the melody player takes only mono IMA ADPCM WAVE images");
  if (playing_) phone_.scheduler.cancel(next_);
  playing_ = true;
  owner_ = owner;
  ring_ = image + kHeaderBytes;
  ring_address_ = address + kHeaderBytes;
  ring_blocks_ = (bytes - kHeaderBytes) / kImaBlockBytes;
  rate_ = le(image + 24, 4);
  start_tick_ = phone_.scheduler.now();
  taken_ = 0;
  starved_ = false;
  set(kControlWords + fw::kPlayerRingEndWord, address + bytes);
  set(kControlWords + fw::kPlayerReadAddressWord, ring_address_);
  // Only the first half comes filled with the image; the rest must be refilled before the player gets there.
  for (std::size_t b = ring_blocks_ / 2; b < ring_blocks_; ++b) ring_[b * kImaBlockBytes + kMarkByte] = kTakenMark;
  phone_.log.event("player start " + std::to_string(rate_) + " " + std::to_string(le(image + 22, 2)) + " " +
                   std::to_string(bytes));
  if (!wav_.is_open() && !phone_.options().wav_path.empty()) wav_.open(phone_.options().wav_path, rate_);
  step();
}

void MelodyPlayer::step() {
  // The ring must still be the image's: in a block of the heap, or in the image itself.
  const std::size_t ring_bytes = ring_blocks_ * kImaBlockBytes;
  const bool held = phone_.heap.contains(ring_address_, ring_bytes) ||
                    phone_.images.containing(ring_address_, ring_bytes);
  if (control() == 0 || !held) {
    stop();
    return;
  }
  const std::uint64_t due = (phone_.scheduler.now() - start_tick_) * rate_ / (kTicksPerSecond * kImaBlockSamples);
  while (taken_ <= due) take_block(taken_++);
  set(kControlWords + fw::kPlayerReadAddressWord, ring_address_ + (due % ring_blocks_) * kImaBlockBytes);
  next_ = phone_.scheduler.at(kStepTicks, nullptr, [this] { step(); });
}

void MelodyPlayer::take_block(std::uint64_t number) {
  std::uint8_t* block = ring_ + (number % ring_blocks_) * kImaBlockBytes;
  const bool stale = block[kMarkByte] == kTakenMark;
  if (stale && !starved_) phone_.log.event("underrun " + std::to_string(++underruns_));
  starved_ = stale;
  std::int16_t samples[kImaBlockSamples];
  decode_ima_block(block, samples);
  block[kMarkByte] = kTakenMark;
  wav_.append(samples, kImaBlockSamples);
  if (phone_.audio_out) phone_.audio_out(samples, kImaBlockSamples, static_cast<int>(rate_));
}

void MelodyPlayer::stop() {
  if (!playing_) return;
  playing_ = false;
  phone_.scheduler.cancel(next_);
  phone_.log.event("player stop");
}

void MelodyPlayer::image_gone(Image* image) {
  if (image == owner_) stop();
}

}  // namespace phonesim
