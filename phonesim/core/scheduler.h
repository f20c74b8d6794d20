// Phone time: a tick count that jumps to the next thing due, so idle ticks cost nothing. Work queued for "after
// the current handler" (queued procedures, messages, task closes) runs before time moves on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace phonesim {

struct Image;

class Scheduler {
 public:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // due tick, order of arming
  struct Due {
    Image* owner;  // work of a freed image never runs; null: the phone's own
    std::function<void()> run;
  };

  std::uint64_t now() const { return now_; }
  const std::uint64_t& now_ref() const { return now_; }

  // Something due `ticks` from now (0 counts as the next tick). The key cancels it.
  Key at(std::uint64_t ticks, Image* owner, std::function<void()> run);
  void cancel(const Key& key) { due_.erase(key); }
  bool armed(const Key& key) const { return due_.count(key) != 0; }

  // Runs after the current piece of work, at this tick, in the order queued.
  void soon(Image* owner, std::function<void()> run) { soon_.push_back({owner, std::move(run)}); }

  // Forgets everything an image left queued or armed.
  void forget(Image* owner);
  bool owns_anything(const Image* owner) const;

  // Runs what is queued now, until nothing is.
  void drain();
  // Advances by `ticks`, running everything due on the way. A `stop` that turns true halts time at the tick of
  // the work that made it so (a script that has already failed).
  void advance(std::uint64_t ticks, const std::function<bool()>& stop = nullptr);

 private:
  std::uint64_t now_ = 0;
  std::uint64_t order_ = 0;
  std::map<Key, Due> due_;
  std::deque<Due> soon_;
};

}  // namespace phonesim
