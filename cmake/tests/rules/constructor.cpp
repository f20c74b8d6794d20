// A global whose constructor computes the task's name: on the phone nothing would run it.
#include "frame/resident.h"

namespace {
struct Name {
  char text[8];
  Name() { fw::strcpy(text, "Counted"); }
};
Name name;
}  // namespace

FRAME_MAIN(const char*, const char*) {
  fw::show_msg(1, name.text);
  return 0;
}
