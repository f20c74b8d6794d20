// An image that presses on the phone's limits, one way per start argument: texts that would print log lines of
// their own, more open files than the phone has handles, a disk's root renamed and removed, endless recursion.
#include "frame/resident.h"
#include "frame/services.h"

namespace {

int maincsm_onmessage(void*, fw::Message*) { return 1; }
void maincsm_oncreate(void*) {}
void maincsm_onclose(void*) { fw::queue(frame::Killer); }
const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

bool is(const char* a, const char* b) { return frame::strcmp_nocase(a, b) == 0; }

// More than any phone keeps open.
constexpr int kTries = 40;

// "opened N, error E": how many opens succeeded before the first that failed, and that one's error word.
void open_until_refused() {
  int handles[kTries];
  int opened = 0;
  unsigned err = 0;
  while (opened < kTries) {
    const int handle = fw::fopen("0:\\ZBin\\etc\\open.txt", fw::kOpenCreate, fw::kModeWrite, &err);
    if (handle == -1) break;
    handles[opened++] = handle;
  }
  fw::WideText* text = fw::alloc_ws(40);
  fw::wsprintf(text, "opened %d, error %d", opened, static_cast<int>(err));
  char shown[40];
  fw::ws_2str(text, shown, sizeof shown - 1);
  fw::free_ws(text);
  for (int i = 0; i < opened; ++i) fw::fclose(handles[i], &err);
  // A handle given back is there for the next open.
  const int again = fw::fopen("0:\\ZBin\\etc\\open.txt", fw::kOpenRead, fw::kModeRead, &err);
  fw::fclose(again, &err);
  fw::show_msg(1, again == -1 ? "no handle after closing" : shown);
}

// Every change of a disk's root is refused; the disk stays where it is.
void change_roots() {
  unsigned err = 0;
  int done = 0;
  done += static_cast<int>(fw::call<0x8E>("0:", "4:\\moved", &err));
  done += static_cast<int>(fw::call<0x8E>("0:\\", "4:\\moved", &err));
  done += static_cast<int>(fw::call<0x8E>("4:\\ZBin", "0:\\", &err));
  done += fw::unlink("0:\\", &err);
  done += static_cast<int>(fw::call<0x13>("4:\\", 1, &err));
  fw::show_msg(1, done == 0 && fw::isdir("0:\\ZBin\\etc", &err) ? "roots kept" : "a root changed");
}

// The compiler may not turn this into a loop: each call keeps its own frame, and reads it after the call.
volatile int floor_depth = -1;
int deeper(int depth) {
  if (depth == floor_depth) return 0;
  volatile char frame[256];
  frame[depth & 255] = static_cast<char>(depth);
  return deeper(depth + 1) + frame[0];
}

}  // namespace

FRAME_MAIN(const char*, const char* how) {
  if (is(how, "popup")) fw::show_msg(1, "one\n0 free Tamsel\r\tend");
  if (is(how, "files")) open_until_refused();
  if (is(how, "roots")) change_roots();
  if (is(how, "recursion")) return deeper(0);
  if (!is(how, "name")) return 1;
  frame::register_task(MAINCSM, "Forged\n0 main Forged 0");
  return 0;
}
