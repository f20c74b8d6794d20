// The display font's reader takes any bytes as a .hex file: every glyph it makes must stay inside its record, and
// drawing with it must stay inside the display. The same bytes, two at a time, are the characters drawn, so the
// glyphs the input defines are the ones looked up.
#include <cstdio>
#include <string>

#include "phonesim/screens/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::FILE* stream = fmemopen(const_cast<unsigned char*>(data), size, "r");
  if (!stream) return 0;
  const phonesim::Font font(stream);
  std::fclose(stream);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size && text.size() < 64; i += 2)
    text += static_cast<char16_t>(data[i] << 8 | data[i + 1]);
  phonesim::Canvas canvas(40, 20, font);
  canvas.text({-3, -5, 50, 30}, text, {0, 0, 0, 100});
  canvas.text({0, 0, 39, 19}, u"A\u4E00\u0416\uFFFF", {0, 0, 0, 100});
  return 0;
}
