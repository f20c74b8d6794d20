// Scripted input for the window: PC key strokes and mouse clicks at given ticks after the window opened, turned
// into the same SDL events the keyboard and the mouse send, so a test drives exactly what a person drives.
//
//   <tick> down|up KEY      KEY is an SDL key name ("Down", "Return", "F3", "=", "Keypad_Enter" with "_" for a
//                           blank), optionally with "Shift+", "Ctrl+" before
//   <tick> click|rclick X Y  a left or right click at window pixel X, Y
//   <tick> close             the window's close button
// Blank lines and lines starting with "#" are skipped.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace phonesim::window {

struct ScriptedEvent {
  std::uint64_t tick;
  std::vector<SDL_Event> events;  // pushed together
};

// The events in file order; false with `why` ("line 3: ...") on the first wrong line.
bool read_input_script(std::istream& in, std::vector<ScriptedEvent>& out, std::string& why);

// The environment variable that names an input script for `phonesim --window`.
inline constexpr const char* kInputScriptVariable = "PHONESIM_WINDOW_INPUT";

}  // namespace phonesim::window
