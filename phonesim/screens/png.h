// Pictures for people: the display's shots and the window's, 8-bit RGB PNG through libpng.
#pragma once

#include <cstdint>
#include <string>

namespace phonesim {

// `pixels` are 0x00RRGGBB, rows top to bottom; false if the file could not be written.
bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels);

}  // namespace phonesim
