/*
 * Keeps an array of four ints made with the global operator new.
 */
#include "frame/resident.h"

int* kept;

FRAME_MAIN(const char*, const char*) {
  kept = new int[4];
  return 0;
}
