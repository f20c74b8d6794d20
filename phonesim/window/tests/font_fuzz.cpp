// The hex font reader and the lettering on arbitrary bytes: a font file and a text drawn with it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "phonesim/window/canvas.h"
#include "phonesim/window/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t half = size / 2;
  phonesim::window::Font font;
  font.parse(bytes.substr(0, half));
  phonesim::window::Canvas canvas(64, 20);
  canvas.text(font, -3, 2, bytes.substr(half), 0xFFFFFF, 70);
  font.width(bytes.substr(half));
  return 0;
}
