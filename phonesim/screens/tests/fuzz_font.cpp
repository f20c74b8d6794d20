// The display font's reader takes any bytes as a .hex file: every glyph it makes must stay inside its record, and
// drawing with it must stay inside the display.
#include <cstdio>

#include "phonesim/screens/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::FILE* stream = fmemopen(const_cast<unsigned char*>(data), size, "r");
  if (!stream) return 0;
  const phonesim::Font font(stream);
  std::fclose(stream);
  phonesim::Canvas canvas(40, 20, font);
  canvas.text({-3, -5, 50, 30}, u"A\u4E00\u0416\uFFFF", {0, 0, 0, 100});
  return 0;
}
