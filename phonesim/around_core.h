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
// Where images are looked for when no --elf names a folder: `build/elf` in a project's root, `elf` in a build
// folder, then the current folder (`arm-elf` for the phone's processor): the first that exists is the launcher's,
// the others are searched after it.
void look_for_images_where_they_are_built(Phone::Options& options, const std::string& cpu);

}  // namespace phonesim
