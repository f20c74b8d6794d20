/*
 * Keeps phone time as a tick count, with armed work in a map ordered by due tick and then arming
 * order, and queued work in a first-in, first-out line that always empties before time moves.
 * advance drains the line, then takes each due item in key order, sets the clock to its tick, runs
 * it and drains again. soon records whose image code queued each piece, through the queuer given
 * to set_busy_limit. After each drained piece, check_busy blames the image that queued most once
 * the stretch outlasts the limit.
 */
#include "phonesim/core/scheduler.h"

#include <algorithm>

namespace phonesim {

Scheduler::Key Scheduler::at(std::uint64_t ticks, Image* owner, std::function<void()> run, PendingCode code) {
  // A zero delay still moves one tick ahead, so armed work never runs inside the drain under way;
  // order_ keeps items due at one tick in arming order. With now_ 10 and ticks 0, the key is {11,
  // n}.
  const Key key{now_ + (ticks == 0 ? 1 : ticks), order_++};
  due_.emplace(key, Due{owner, std::move(run), nullptr, nullptr, code});
  return key;
}

void Scheduler::forget(Image* owner) {
  // erase hands back the next node, so the loop advances only past nodes it keeps.
  for (auto it = due_.begin(); it != due_.end();) it = it->second.owner == owner ? due_.erase(it) : std::next(it);
  std::erase_if(soon_, [owner](const Due& due) { return due.owner == owner; });
  // What it queued for the phone to do still runs, as the phone's own work.
  for (Due& due : soon_)
    if (due.by == owner) due.by = nullptr;
  queued_by_.erase(owner);
}

const Scheduler::Due* Scheduler::first_of(const Image* owner) const {
  for (const auto& [key, due] : due_)
    if (due.owner == owner) return &due;
  for (const auto& due : soon_)
    if (due.owner == owner) return &due;
  return nullptr;
}

void Scheduler::soon(Image* owner, std::function<void()> run, const char* what, PendingCode code) {
  // Without a queuer nobody is counted, and check_busy finds no culprit.
  Image* by = queuer_ ? queuer_() : nullptr;
  if (by) {
    auto& [count, kind] = queued_by_[by];
    ++count;
    // The kind kept is the last queuing's, not the first.
    kind = what;
  }
  soon_.push_back({owner, std::move(run), by, what, code});
}

void Scheduler::set_busy_limit(std::chrono::nanoseconds limit, std::function<Image*()> queuer, Endless endless) {
  busy_limit_ = limit;
  queuer_ = std::move(queuer);
  endless_ = std::move(endless);
}

void Scheduler::drain() {
  // Only the drain that opens a stretch stamps its start.
  if (!busy_) {
    busy_ = true;
    busy_since_ = std::chrono::steady_clock::now();
  }
  while (!soon_.empty()) {
    // Taken off the line before it runs, so the work may queue more without disturbing it.
    Due next = std::move(soon_.front());
    soon_.pop_front();
    next.run();
    check_busy();
  }
  end_busy_stretch();
}

void Scheduler::end_busy_stretch() {
  busy_ = false;
  queued_by_.clear();
}

void Scheduler::check_busy() {
  // Once nothing is left queued, a stretch that ran late has ended and blames nobody.
  if (!endless_ || soon_.empty() || std::chrono::steady_clock::now() - busy_since_ <= busy_limit_) return;
  Image* culprit = nullptr;
  std::uint64_t most = 0;
  for (const auto& [image, queued] : queued_by_)
    if (queued.first > most) {
      culprit = image;
      most = queued.first;
    }
  // Work the phone queued itself ends by itself.
  if (!culprit) return;
  const std::string what = queued_by_[culprit].second;
  // Drops both what the culprit queued and work queued for it.
  std::erase_if(soon_, [culprit](const Due& due) { return due.by == culprit || due.owner == culprit; });
  // The others get a limit of their own from here.
  queued_by_.clear();
  busy_since_ = std::chrono::steady_clock::now();
  endless_(culprit, what);
}

void Scheduler::advance(std::uint64_t ticks, const std::function<bool()>& stop) {
  const std::uint64_t target = now_ + ticks;
  auto stopped = [&] { return stop && stop(); };
  drain();
  // Each due item is checked against `stop` before it runs, never after the last one.
  while (!due_.empty() && due_.begin()->first.first <= target) {
    if (stopped()) return;
    auto node = due_.extract(due_.begin());
    // The clock jumps first, so the work sees its own due tick.
    now_ = node.key().first;
    node.mapped().run();
    drain();
  }
  // A stop leaves the clock at the tick of the work that made it true.
  if (!stopped()) now_ = target;
}

}  // namespace phonesim
