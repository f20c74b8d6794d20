// The window's scripted input reader on arbitrary bytes.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "phonesim/window/input_script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Key names are SDL's, known once its video is up; the dummy driver needs no display.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  return SDL_Init(SDL_INIT_VIDEO);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<phonesim::window::ScriptedEvent> events;
  std::string why;
  phonesim::window::read_input_script(in, events, why);
  return 0;
}
