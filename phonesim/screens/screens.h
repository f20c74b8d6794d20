// The firmware's user interface: the display, menu, input and drawn screens, pop-ups.
#pragma once

namespace phonesim {
class Phone;
void attach_screens(Phone& phone);
}  // namespace phonesim
