// The melody player, lights, vibration and key hooks.
#pragma once

namespace phonesim {
class Phone;
void attach_sound(Phone& phone);
// The MPEG audio decoder's services (attach_sound registers them).
void register_decoder_services(Phone& phone);
}  // namespace phonesim
