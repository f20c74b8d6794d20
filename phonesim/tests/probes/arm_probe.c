// An image for the phone's processor that reaches the firmware as the phone's images do, through software
// interrupts and the routines found through slots, and misbehaves on request (its argument says how).
typedef unsigned word;
typedef word (*routine)(word);

extern const char __ehdr_start[] __attribute__((visibility("hidden")));  // the image's first byte

__attribute__((naked, noinline)) static word allocate(word size) {
  (void)size;
  __asm__ volatile("swi 0x14\n bx lr");
}

// Numbers past eight bits do not fit a Thumb interrupt: these are ARM code.
__attribute__((naked, noinline, target("arm"))) static word popup(word kind, const char* text) {
  (void)kind, (void)text;
  __asm__ volatile("swi 0x148\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static routine allocate_routine(void) {
  __asm__ volatile("swi 0x8014\n bx lr");
}

__attribute__((naked, noinline, target("arm"))) static routine free_routine(void) {
  __asm__ volatile("swi 0x8015\n bx lr");
}

static int same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

static word depth(word n) {
  volatile char frame[256];
  frame[0] = (char)n;
  return n == 0 ? 0 : depth(n - 1) + frame[0];
}

int main(const char* name, const char* argument) {
  if (!argument || same(argument, "hello")) return (int)popup(1, name) + 1;
  const routine take = allocate_routine(), release = free_routine();
  if (same(argument, "alloc")) {
    release(allocate(100));
    release(take(200));
    take(40);  // left behind: a leak at the image's freeing
    return 0;
  }
  if (same(argument, "double-free")) {
    const word block = take(16);
    release(block);
    release(block);
  }
  if (same(argument, "wild")) *(volatile word*)0x50000000 = 1;
  if (same(argument, "run-after-free")) {
    release((word)__ehdr_start);  // the image's own block, and then its code goes on: as a plain call would
    return 0;
  }
  if (same(argument, "deep")) return (int)depth(1000);
  if (same(argument, "loop"))
    for (volatile int spin = 0;; ++spin) {
    }
  if (same(argument, "undefined")) __asm__ volatile(".inst.n 0xde00");
  return 1;
}
