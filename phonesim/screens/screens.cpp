#include "phonesim/screens/screens.h"

namespace phonesim {
void attach_screens(Phone&) {}
}  // namespace phonesim
