// The melody player, lights, vibration and key hooks.
#pragma once

namespace phonesim {
class Phone;
void attach_sound(Phone& phone);
}  // namespace phonesim
