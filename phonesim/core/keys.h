// The phone's keys by the names scripts and the window's log give them. The key numbers are the frame's
// (frame/services_screens.h), the ones the firmware hands to screens and key hooks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonesim {

// The key a name stands for: "lsoft", "rsoft", "up", "down", "left", "right", "ok", "green", "red", a digit, `*`
// or `#`. Nothing for any other text (a number is the caller's to read).
std::optional<int> named_key(std::string_view name);

// The name of a key number, as named_key reads it; a key without a name is its number.
std::string key_name(int code);

}  // namespace phonesim
