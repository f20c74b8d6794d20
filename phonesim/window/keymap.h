// The PC keyboard as the phone's keypad, and the keys the window keeps for itself.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <string>

namespace phonesim::window {

// The firmware's key events and key numbers, as the script's `key` command names them.
inline constexpr int kPressed = 403, kReleased = 404, kRepeating = 405;
inline constexpr int kLeftSoft = 1, kRightSoft = 4, kOk = 26, kUp = 0x3B, kDown = 0x3C, kLeft = 0x3D, kRight = 0x3E;

// The phone key a PC key stands for (0: none). Ctrl or Alt make a key the window's own.
int phone_key(SDL_Keycode key, Uint16 mods);

// The name the script language gives a phone key ("lsoft", "up", "5", "#"), or its number.
std::string key_name(int code);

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
  quit,
};
Command window_command(SDL_Keycode key, Uint16 mods);

}  // namespace phonesim::window
