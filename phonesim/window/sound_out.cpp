#include "phonesim/window/sound_out.h"

#include <SDL2/SDL.h>

namespace phonesim::window {

namespace {

// The lead queued before the card starts: more than the longest pause between two frames of the window's loop.
// Handing a frame to a busy X server was measured to stall the loop for up to 70 ms; a ring may start a quarter
// of a second late, but must not break up.
constexpr double kLeadSeconds = 0.25;
// The card asks for about 20 ms at a time: short enough to follow the phone closely.
Uint16 card_buffer(int rate) {
  Uint16 samples = 256;
  while (samples < rate / 50) samples = Uint16(samples * 2);
  return samples;
}

}  // namespace

double wall_seconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

SoundOut::~SoundOut() { close(); }

bool SoundOut::open(int rate) {
  close();
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = card_buffer(rate);
  want.callback = callback;
  want.userdata = this;
  queue_ = std::make_unique<SoundQueue>(std::size_t(rate * kLeadSeconds));
  rate_ = rate;
  // SDL converts to what the card takes; the callback always sees mono 16-bit at `rate`.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) {
    trouble_ = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SoundOut::close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (queue_) {
    earlier_dropouts_ += queue_->dropouts();
    earlier_seconds_ += double(queue_->played()) / rate_;
  }
  queue_.reset();
}

void SoundOut::play(const std::int16_t* samples, std::size_t count, int rate, double phone_now) {
  if (rate <= 0) return;
  if (rate != rate_ && !open(rate)) return;
  if (!device_) return;
  queue_->push(samples, count, rate, phone_now, wall_seconds());
}

std::uint64_t SoundOut::dropouts() const { return earlier_dropouts_ + (queue_ ? queue_->dropouts() : 0); }

double SoundOut::seconds_played() const {
  return earlier_seconds_ + (queue_ ? double(queue_->played()) / rate_ : 0.0);
}

void SoundOut::callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SoundOut*>(self);
  out->queue_->pull(reinterpret_cast<std::int16_t*>(stream), std::size_t(bytes) / 2, out->rate_, wall_seconds());
}

}  // namespace phonesim::window
