// The PC keyboard as the phone's keypad, and the keys the window keeps for itself.
#pragma once

#include <SDL2/SDL_keycode.h>

namespace phonesim::window {

// The phone key a PC key stands for (0: none; the key numbers are the frame's, frame/services_screens.h). Ctrl or
// Alt make a key the window's own.
int phone_key(SDL_Keycode key, Uint16 mods);

// What the window does with its own keys.
enum class Command {
  none,
  call,          // next call state; a ringing call starts the chosen melody
  profile_up,
  profile_down,
  battery_down,
  battery_up,
  load_down,
  load_up,
  clock,         // the other clock rate
  card,          // card in or out
  picture,       // the whole window as PNG
  display_picture,
  launcher_up,
  launcher_down,
  launch,
  rescan,
  reload,        // the images rebuilt since they were started, started anew
  settings,      // the settings panel opened or closed
  quit,
};
Command window_command(SDL_Keycode key, Uint16 mods);

// The character a PC key types into the settings panel: printable ASCII, capitals with Shift; 0 for any other key.
char typed_character(SDL_Keycode key, Uint16 mods);

}  // namespace phonesim::window
