// A deliverable that misbehaves on purpose, one way per start argument, so that the emulator's containment of
// faults can be watched from a script.
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/services_sound.h"

namespace {

fw::Timer forgotten;
void* kept;
bool leave_timer;
bool leave_memory;
bool leave_hook;

void never(fw::Timer*) {}
int on_key(int, int) { return 0; }

int maincsm_onmessage(void*, fw::Message*) { return 1; }
void maincsm_oncreate(void*) {}
void maincsm_onclose(void*) {
  if (leave_timer) fw::start_timer(&forgotten, 100, never);
  if (leave_hook) fw::add_keyhook(on_key);
  if (!leave_memory) fw::mfree(kept);
  fw::queue(frame::Killer);
}
const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

bool is(const char* a, const char* b) { return frame::strcmp_nocase(a, b) == 0; }

// An address no image owns; volatile, so the compiler keeps the store.
volatile int* volatile nowhere = reinterpret_cast<volatile int*>(0x40);
void crash() { *nowhere = 1; }

}  // namespace

FRAME_MAIN(const char*, const char* how) {
  if (is(how, "service")) fw::service(0x7FFF);
  if (is(how, "null")) fw::strlen(nullptr);
  if (is(how, "wild")) fw::strlen(reinterpret_cast<const char*>(0x10000000000));
  if (is(how, "crash")) crash();
  if (is(how, "double-free")) {
    void* p = fw::malloc(8);
    fw::mfree(p);
    fw::mfree(p);
  }
  if (is(how, "loop"))
    for (;;) asm volatile("");
  if (is(how, "entry")) fw::enter_address(0xA0001234);
  if (is(how, "escape")) {
    unsigned err;
    const int handle = fw::fopen("0:\\..\\outside.txt", fw::kOpenCreate, fw::kModeWrite, &err);
    fw::show_msg(1, handle == -1 ? "refused" : "opened");
  }
  if (is(how, "out-of-memory")) fw::show_msg(1, fw::malloc(16) ? "memory" : "no memory");
  // The rest run as a task that is then closed from outside.
  leave_timer = is(how, "timer");
  leave_memory = is(how, "leak");
  leave_hook = is(how, "hook");
  kept = fw::malloc(100);
  frame::register_task(MAINCSM, "FaultProbe");
  return 0;
}
