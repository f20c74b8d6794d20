// A benchmark whose set-up did not take place measures nothing: it says what is missing and stops, so that no
// figure is ever printed for it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require_setup(bool done, const char* what) {
  if (done) return;
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
  std::exit(1);
}
