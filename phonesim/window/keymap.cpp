/*
 * Reads an SDL key and its modifiers in three ways: as a phone key, as one of the window's own
 * commands, or as a character typed into the settings panel. phone_key gives 0 whenever Ctrl, Alt
 * or GUI is held, so those combinations are left to window_command. window_command reads Ctrl
 * combinations first and the function keys after them.
 */
#include "phonesim/window/keymap.h"

#include "frame/services_screens.h"

namespace phonesim::window {

int phone_key(SDL_Keycode key, Uint16 mods) {
  // Shift alone is allowed, because it is needed for * and #.
  if (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
  const bool shift = mods & KMOD_SHIFT;
  // On the common layouts * and # are shifted 8 and 3; the digits themselves come unshifted.
  if (shift && key == SDLK_8) return '*';
  if (shift && key == SDLK_3) return '#';
  // SDL numbers the digit keys in a row, so SDLK_5 gives '0' + 5, which is '5'.
  if (key >= SDLK_0 && key <= SDLK_9) return int('0' + (key - SDLK_0));
  // Keypad 1 to 9 run in a row too; keypad 0 is not in that row and is handled in the switch.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return int('1' + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_KP_0: return '0';
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_HASH:
    case SDLK_KP_HASH: return '#';
    case SDLK_F1:
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return fw::kKeyLeftSoft;
    case SDLK_F2:
    case SDLK_PLUS:
    case SDLK_EQUALS:  // the plus key, unshifted
    case SDLK_KP_PLUS: return fw::kKeyRightSoft;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return fw::kKeyEnter;
    case SDLK_UP: return fw::kKeyUp;
    case SDLK_DOWN: return fw::kKeyDown;
    case SDLK_LEFT: return fw::kKeyLeft;
    case SDLK_RIGHT: return fw::kKeyRight;
    // The keys that begin and end a call sit where a desk keyboard begins and ends a line.
    case SDLK_HOME: return fw::kKeyGreen;
    case SDLK_END:
    case SDLK_ESCAPE: return fw::kKeyRed;
    default: return 0;
  }
}

Command window_command(SDL_Keycode key, Uint16 mods) {
  const bool ctrl = mods & KMOD_CTRL;
  const bool shift = mods & KMOD_SHIFT;
  // While Ctrl is held only the switch below counts; a Ctrl+function key gives none.
  if (ctrl) {
    switch (key) {
      case SDLK_UP: return Command::launcher_up;
      case SDLK_DOWN: return Command::launcher_down;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: return Command::launch;
      case SDLK_r: return Command::rescan;
      case SDLK_l: return Command::reload;
      case SDLK_s: return Command::settings;
      case SDLK_q: return Command::quit;
      default: return Command::none;
    }
  }
  switch (key) {
    case SDLK_F3: return Command::call;
    // Shift turns F4 the other way.
    case SDLK_F4: return shift ? Command::profile_down : Command::profile_up;
    case SDLK_F5: return Command::battery_down;
    case SDLK_F6: return Command::battery_up;
    case SDLK_F7: return Command::load_down;
    case SDLK_F8: return Command::load_up;
    case SDLK_F9: return Command::clock;
    case SDLK_F10: return Command::card;
    case SDLK_F12:
    case SDLK_PRINTSCREEN: return shift ? Command::display_picture : Command::picture;
    default: return Command::none;
  }
}

char typed_character(SDL_Keycode key, Uint16 mods) {
  // For printable keys the SDL key code is the ASCII character itself, so the key can be returned
  // as it is.
  if (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI) || key < ' ' || key > '~') return 0;
  // Shift capitalises letters only: Shift+1 still types '1'.
  if (key >= 'a' && key <= 'z' && (mods & KMOD_SHIFT)) return char(key - 'a' + 'A');
  return char(key);
}

}  // namespace phonesim::window
