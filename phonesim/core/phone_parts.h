// What the files that make up Phone share, and nothing outside them uses.
#pragma once

#include <string>

namespace phonesim {

class Phone;

// A zero-terminated copy of `text` in the firmware's memory, where deliverables may read it; null when none is left.
char* copy_to_firmware(Phone& phone, const std::string& text);

}  // namespace phonesim
