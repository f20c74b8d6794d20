// A global whose value is read at run time from another: `limit` has a constant of its own and needs no code, but
// `copied`, made from a volatile read, does.
#include "frame/resident.h"

namespace {
volatile int limit = 2;
int copied = limit;
}  // namespace

FRAME_MAIN(const char*, const char*) {
  return copied == limit ? 0 : 1;
}
