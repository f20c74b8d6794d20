// Phone time: a tick count that jumps to the next thing due, so idle ticks cost nothing. Work queued for "after
// the current handler" (queued procedures, messages, task closes) runs before time moves on.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace phonesim {

struct Image;

// The image's code that work of an image will run, for the fault of an image freed before it ran.
struct PendingCode {
  std::uintptr_t procedure = 0;
  std::uintptr_t record = 0;  // a timer's record; 0 for a queued procedure
};

class Scheduler {
 public:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // due tick, order of arming
  struct Due {
    Image* owner;  // work of a freed image never runs; null: the phone's own
    std::function<void()> run;
    Image* by = nullptr;          // whose code queued it (soon() only)
    const char* what = nullptr;   // what that code did, as a fault would say it
    PendingCode code = {};
  };
  // Called with the image whose queued work kept the phone busy past the limit, and what it did.
  using Endless = std::function<void(Image* image, const std::string& what)>;

  std::uint64_t now() const { return now_; }
  const std::uint64_t& now_ref() const { return now_; }

  // Something due `ticks` from now (0 counts as the next tick). The key cancels it.
  Key at(std::uint64_t ticks, Image* owner, std::function<void()> run, PendingCode code = {});
  void cancel(const Key& key) { due_.erase(key); }
  bool armed(const Key& key) const { return due_.count(key) != 0; }

  // Runs after the current piece of work, at this tick, in the order queued. `what` says what queuing it is
  // ("queues procedures"), for the fault of an image that does it without end.
  void soon(Image* owner, std::function<void()> run, const char* what = "queues work", PendingCode code = {});

  // Work queued at one tick that keeps the phone busy longer than `limit` of real time (each piece may be short:
  // a procedure that queues itself again, a handler that answers every message with a broadcast) is the doing of
  // the image that queued most of it: `endless` stops that image, and what it queued is dropped. `queuer` tells
  // whose code is running when work is queued.
  void set_busy_limit(std::chrono::nanoseconds limit, std::function<Image*()> queuer, Endless endless);

  // Forgets everything an image left queued or armed.
  void forget(Image* owner);
  bool owns_anything(const Image* owner) const { return first_of(owner) != nullptr; }
  // The first work of `owner` that is armed or queued; null where none is.
  const Due* first_of(const Image* owner) const;

  // Runs what is queued now, until nothing is.
  void drain();
  // Advances by `ticks`, running everything due on the way. A `stop` that turns true halts time at the tick of
  // the work that made it so (a script that has already failed).
  void advance(std::uint64_t ticks, const std::function<bool()>& stop = nullptr);

 private:
  std::uint64_t now_ = 0;
  std::uint64_t order_ = 0;
  // Since when queued work has kept the phone busy at this tick, and how much of it each image queued.
  void end_busy_stretch();
  void check_busy();

  std::map<Key, Due> due_;
  std::deque<Due> soon_;
  std::chrono::nanoseconds busy_limit_ = std::chrono::nanoseconds::max();
  std::function<Image*()> queuer_;
  Endless endless_;
  std::chrono::steady_clock::time_point busy_since_;
  bool busy_ = false;
  std::unordered_map<Image*, std::pair<std::uint64_t, const char*>> queued_by_;
};

}  // namespace phonesim
