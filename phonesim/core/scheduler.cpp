#include "phonesim/core/scheduler.h"

namespace phonesim {

Scheduler::Key Scheduler::at(std::uint64_t ticks, Image* owner, std::function<void()> run) {
  const Key key{now_ + (ticks == 0 ? 1 : ticks), order_++};
  due_.emplace(key, Due{owner, std::move(run)});
  return key;
}

void Scheduler::forget(Image* owner) {
  for (auto it = due_.begin(); it != due_.end();) it = it->second.owner == owner ? due_.erase(it) : std::next(it);
  for (auto it = soon_.begin(); it != soon_.end();) it = it->owner == owner ? soon_.erase(it) : std::next(it);
}

bool Scheduler::owns_anything(const Image* owner) const {
  for (const auto& [key, due] : due_)
    if (due.owner == owner) return true;
  for (const auto& due : soon_)
    if (due.owner == owner) return true;
  return false;
}

void Scheduler::drain() {
  while (!soon_.empty()) {
    Due next = std::move(soon_.front());
    soon_.pop_front();
    next.run();
  }
}

void Scheduler::advance(std::uint64_t ticks, const std::function<bool()>& stop) {
  const std::uint64_t target = now_ + ticks;
  auto stopped = [&] { return stop && stop(); };
  drain();
  while (!due_.empty() && due_.begin()->first.first <= target) {
    if (stopped()) return;
    auto node = due_.extract(due_.begin());
    now_ = node.key().first;
    node.mapped().run();
    drain();
  }
  if (!stopped()) now_ = target;
}

}  // namespace phonesim
