// Hello: the smallest resident application. It greets once a second under its own task name until the task is
// closed, then frees its image.
#include "frame/resident.h"
#include "frame/services.h"

namespace {

constexpr long kSecond = 216;  // ticks

fw::Timer greeting;

void greet(fw::Timer*) {
  fw::show_msg(1, "Hello!");
  fw::start_timer(&greeting, kSecond, greet);
}

int maincsm_onmessage(void*, fw::Message*) { return 1; }
void maincsm_oncreate(void*) { fw::start_timer(&greeting, kSecond, greet); }
void maincsm_onclose(void*) { frame::close_daemon(greeting); }

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

}  // namespace

FRAME_MAIN(const char*, const char*) {
  frame::register_task(MAINCSM, "Hello");
  return 0;
}
