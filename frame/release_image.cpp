// The last procedure on the desk. phonesim releases an image's memory only once the queued procedure that freed it
// has returned, so a plain call into the free routine serves here; the phone's build has its own in assembly.
#include "frame/resident.h"

namespace frame {

namespace {
using FreeRoutine = void (*)(const void*);

[[gnu::noinline]] void kill_data(const void* begin, FreeRoutine free_routine) { free_routine(begin); }
}  // namespace

extern "C" void Killer() { kill_data(elf_begin(), reinterpret_cast<FreeRoutine>(fw::slot(0x15))); }

extern "C" void KillerAfter(fw::word work, fw::word) {
  reinterpret_cast<void (*)()>(work)();
  Killer();
}

}  // namespace frame
