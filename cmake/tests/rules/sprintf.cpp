/*
 * Formats the argument's address into a global with sprintf, then shows it.
 */
#include <cstdio>

#include "frame/resident.h"

char shown[16];

FRAME_MAIN(const char*, const char* argument) {
  std::sprintf(shown, "%p", static_cast<const void*>(argument));
  fw::show_msg(1, shown);
  return 0;
}
