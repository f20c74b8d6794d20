// The samples between the melody player (phone time, in bursts as the window's loop advances the clock) and the
// sound card (its own thread, at its own steady pace). The card starts only once a lead of sound is queued, so the
// bursts never leave it empty; when it does run dry in the middle of a sound, that is a dropout a listener hears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace phonesim::window {

class SoundQueue {
 public:
  // `lead`: samples queued before the card starts (again). A pause of phone time longer than that between two
  // pushes ends one sound, so a ring that stops and starts anew is no dropout; a stall of the desk is.
  explicit SoundQueue(std::size_t lead) : lead_(lead) {}

  // From the phone, at `phone_now` of phone time and `wall_now` of the desk's, in seconds.
  void push(const std::int16_t* samples, std::size_t count, int rate, double phone_now, double wall_now);
  // From the card: fills `out` with `count` samples, silence where none are due.
  void pull(std::int16_t* out, std::size_t count, int rate, double wall_now);
  // Forgets what is queued (the rate changed).
  void clear();

  std::uint64_t dropouts() const;
  std::uint64_t played() const;  // samples the card took that were sound

 private:
  mutable std::mutex mutex_;
  std::deque<std::int16_t> samples_;
  std::size_t lead_;
  bool playing_ = false;
  bool starved_ = false;  // ran dry while playing; a dropout if the same sound goes on
  double last_phone_push_ = -1e9;
  double last_wall_push_ = -1e9;
  std::uint64_t dropouts_ = 0;
  std::uint64_t played_ = 0;
};

}  // namespace phonesim::window
