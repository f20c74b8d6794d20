#include "phonesim/core/desk_stack.h"

namespace phonesim {

DeskStack& DeskStack::here() {
  thread_local DeskStack stack;
  return stack;
}

DeskStack::Entered::Entered(fw::word top) {
  DeskStack& stack = here();
  // The code that called in keeps its frames down to the door it called.
  if (!stack.frames_.empty()) stack.frames_.back().low = stack.door_;
  stack.frames_.push_back({0, top});
}

DeskStack::Entered::~Entered() {
  DeskStack& stack = here();
  stack.frames_.pop_back();
  if (!stack.frames_.empty()) stack.frames_.back().low = 0;
}

DeskStack::AtDoor::AtDoor(fw::word low) : before_(here().door_) { here().door_ = low; }
DeskStack::AtDoor::~AtDoor() { here().door_ = before_; }

bool DeskStack::holds(fw::word address, std::size_t size) const {
  for (const Frames& frames : frames_) {
    const fw::word low = frames.low ? frames.low : door_;
    if (low != 0 && address >= low && address <= frames.high && size <= frames.high - address) return true;
  }
  return false;
}

void DeskStack::clear() {
  frames_.clear();
  door_ = 0;
}

}  // namespace phonesim
