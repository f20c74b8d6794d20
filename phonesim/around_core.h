// What the phonesim program puts around the core: the devices and screens of the phone, and the window.
#pragma once

#include <string>

#include "phonesim/core/phone.h"

namespace phonesim {

// Adds the devices beyond the core (melody player, lights, vibration, screens) to a new phone.
void attach_devices(Phone& phone);
// Runs the phone in a window until it is closed; 0, or an exit status when no window can be opened. An image
// rebuilt while it runs is started anew at once with `reload_at_once`, else when the person asks.
int run_window(Phone& phone, const std::string& shots_dir, bool reload_at_once);
bool folder_exists(const std::string& path);

}  // namespace phonesim
