/*
 * Prints the start argument to standard output with the C library's printf.
 */
#include <cstdio>

#include "frame/resident.h"

FRAME_MAIN(const char*, const char* argument) {
  std::printf("started with %s\n", argument);
  return 0;
}
