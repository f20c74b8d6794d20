// The desk's images run on the thread's own stack, between phonesim's frames: the frames of the image code running
// now lie below the stack pointer with which phonesim called it, and above the frame of the door it called. Only
// those are the image's; the rest is phonesim's.
#pragma once

#include <cstddef>

#include "frame/firmware.h"
#include "phonesim/core/fault.h"
#include "phonesim/core/scoped_value.h"

namespace phonesim {

class DeskStack {
 public:
  // The stack of this thread, which runs the images. Every call into an image and every service call asks, so it
  // is a plain thread-local: no guard to pass, nothing to construct.
  static DeskStack& here() { return stack_; }

  // Image code is entered with the stack pointer at `top`, until the object goes.
  class Entered {
   public:
    explicit Entered(fw::word top) {
      DeskStack& stack = here();
      if (stack.depth_ == kDeepestCall) throw Fault{kNestedTooDeep};
      // The code that called in keeps its frames down to the door it called.
      if (stack.depth_ != 0) stack.frames_[stack.depth_ - 1].low = stack.door_;
      stack.frames_[stack.depth_++] = {0, top};
    }
    ~Entered() {
      DeskStack& stack = here();
      if (--stack.depth_ != 0) stack.frames_[stack.depth_ - 1].low = 0;
    }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
  };
  // Image code called the door with its frames ending at `low`, until the object goes.
  class AtDoor {
   public:
    explicit AtDoor(fw::word low) : door_(here().door_, low) {}

   private:
    ScopedValue<fw::word> door_;
  };

  // Whether all of the bytes lie in the frames of one piece of image code running now.
  bool holds(fw::word address, std::size_t size) const {
    for (std::size_t i = 0; i < depth_; ++i) {
      const fw::word low = frames_[i].low ? frames_[i].low : door_, high = frames_[i].high;
      if (low != 0 && address >= low && address <= high && size <= high - address) return true;
    }
    return false;
  }
  // Nothing runs any more (the outermost call returned, or a fault jumped out of it).
  void clear() {
    depth_ = 0;
    door_ = 0;
  }

 private:
  struct Frames {
    fw::word low;  // 0: open, down to the door's frame
    fw::word high;
  };
  Frames frames_[kDeepestCall];
  std::size_t depth_;
  fw::word door_;

  static constinit thread_local DeskStack stack_;
};

// The stack pointer of the calling code.
#if defined(__x86_64__)
#define PHONESIM_STACK_POINTER(into) asm volatile("mov %%rsp, %0" : "=r"(into))
#elif defined(__aarch64__)
#define PHONESIM_STACK_POINTER(into) asm volatile("mov %0, sp" : "=r"(into))
#else
#error "the desk knows the stack pointer of x86-64 and AArch64 hosts only"
#endif

}  // namespace phonesim
