// A number read from the argument with the C library's atoi, which the desk's library would turn into strtol.
#include <cstdlib>

#include "frame/resident.h"

FRAME_MAIN(const char*, const char* argument) {
  return std::atoi(argument) > 0 ? 0 : 1;
}
