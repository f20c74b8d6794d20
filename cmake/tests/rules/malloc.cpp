/*
 * Keeps a block from the C library's malloc, sized by the argument's address.
 */
#include <cstdlib>

#include "frame/resident.h"

void* kept;

FRAME_MAIN(const char*, const char* argument) {
  kept = std::malloc(reinterpret_cast<unsigned long>(argument));
  return 0;
}
