// What the melody player plays, to the desk's sound card through SDL audio, at the rate of the image it plays.
#pragma once

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "phonesim/window/sound_queue.h"

namespace phonesim::window {

class SoundOut {
 public:
  // SDL's audio must be initialised; without a sound card SDL's dummy driver keeps the same pace.
  SoundOut() = default;
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  void play(const std::int16_t* samples, std::size_t count, int rate, double phone_now);
  std::uint64_t dropouts() const;
  double seconds_played() const;
  // Why no sound is heard, when it is not.
  const std::string& trouble() const { return trouble_; }

 private:
  bool open(int rate);
  void close();
  static void callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  std::unique_ptr<SoundQueue> queue_;
  std::uint64_t earlier_dropouts_ = 0;
  double earlier_seconds_ = 0;
  std::string trouble_;
};

// Seconds of the desk's clock.
double wall_seconds();

}  // namespace phonesim::window
