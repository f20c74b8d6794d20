// A phonesim built without SDL2, or with WITH_WINDOW off.
#include <iostream>

#include "phonesim/around_core.h"

namespace phonesim {

int run_window(Phone&, const std::string&, bool) {
  std::cerr << "phonesim: this build has no window\n";
  return 2;
}

}  // namespace phonesim
