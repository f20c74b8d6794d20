#include "phonesim/window/sound_queue.h"

#include <algorithm>

namespace phonesim::window {

void SoundQueue::push(const std::int16_t* samples, std::size_t count, int rate, double phone_now,
                      double wall_now) {
  std::lock_guard lock(mutex_);
  if (phone_now - last_phone_push_ > double(lead_) / rate) starved_ = false;  // a new sound, not a gap in the old
  last_phone_push_ = phone_now;
  last_wall_push_ = wall_now;
  samples_.insert(samples_.end(), samples, samples + count);
  // Never let the sound lag behind the phone by more than a second: the card's clock may run slow.
  const std::size_t most = std::size_t(rate) + lead_;
  if (samples_.size() > most) samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(samples_.size() - most));
}

void SoundQueue::pull(std::int16_t* out, std::size_t count, int rate, double wall_now) {
  std::lock_guard lock(mutex_);
  if (!playing_ && !samples_.empty()) {
    // Start once the lead is there, or once no more is coming (a sound shorter than the lead).
    const bool ended = wall_now - last_wall_push_ > double(lead_) / rate;
    if (samples_.size() >= lead_ || ended) {
      if (starved_ && !ended) ++dropouts_;
      starved_ = false;
      playing_ = true;
    }
  }
  std::size_t taken = 0;
  if (playing_) {
    taken = std::min(count, samples_.size());
    std::copy_n(samples_.begin(), taken, out);
    samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(taken));
    played_ += taken;
    if (taken < count) {
      playing_ = false;
      starved_ = true;
    }
  }
  std::fill(out + taken, out + count, std::int16_t{0});
}

void SoundQueue::clear() {
  std::lock_guard lock(mutex_);
  samples_.clear();
  playing_ = false;
  starved_ = false;
}

std::uint64_t SoundQueue::dropouts() const {
  std::lock_guard lock(mutex_);
  return dropouts_;
}

std::uint64_t SoundQueue::played() const {
  std::lock_guard lock(mutex_);
  return played_;
}

}  // namespace phonesim::window
