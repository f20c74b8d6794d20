#include "phonesim/sound/sound.h"

namespace phonesim {
void attach_sound(Phone&) {}
}  // namespace phonesim
