/*
 * An entry that throws an exception when it is given no argument.
 */
#include "frame/resident.h"

FRAME_MAIN(const char*, const char* argument) {
  if (argument == nullptr) throw 1;
  return 0;
}
