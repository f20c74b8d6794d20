// The desk's images run on the thread's own stack, between phonesim's frames: the frames of the image code running
// now lie below the stack pointer with which phonesim called it, and above the frame of the door it called. Only
// those are the image's; the rest is phonesim's.
#pragma once

#include <cstddef>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

class DeskStack {
 public:
  // The stack of this thread, which runs the images.
  static DeskStack& here();

  // Image code is entered with the stack pointer at `top`, until the object goes.
  class Entered {
   public:
    explicit Entered(fw::word top);
    ~Entered();
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
  };
  // Image code called the door with its frames ending at `low`, until the object goes.
  class AtDoor {
   public:
    explicit AtDoor(fw::word low);
    ~AtDoor();
    AtDoor(const AtDoor&) = delete;
    AtDoor& operator=(const AtDoor&) = delete;

   private:
    fw::word before_;
  };

  // Whether all of the bytes lie in the frames of one piece of image code running now.
  bool holds(fw::word address, std::size_t size) const;
  // Nothing runs any more (the outermost call returned, or a fault jumped out of it).
  void clear();

 private:
  struct Frames {
    fw::word low;  // 0: open, down to the door's frame
    fw::word high;
  };
  std::vector<Frames> frames_;
  fw::word door_ = 0;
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
