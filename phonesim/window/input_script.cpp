/*
 * Turns an input script into ScriptedEvents, one per line that holds a command, in file order.
 * Each such line needs a tick count first, then an action whose words key_event or button_event
 * turn into SDL events. A click gives a press and a release at the same tick. Parsing stops at the
 * first bad line, so the events of the earlier lines are already in `out` when false comes back.
 */
#include "phonesim/window/input_script.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <sstream>

namespace phonesim::window {

namespace {

// Prefixes are stripped again and again, in any order, so "Ctrl+Shift+Up" works. The remaining "_"
// become blanks before SDL looks up the name, so "Keypad_Enter" is found as "Keypad Enter". When
// the name is unknown, false comes back and `event` is left as it was.
bool key_event(const std::string& key_text, bool down, SDL_Event& event) {
  Uint16 mods = KMOD_NONE;
  std::string name = key_text;
  for (;;) {
    if (name.rfind("Shift+", 0) == 0) {
      mods |= KMOD_LSHIFT;
      name = name.substr(6);
    } else if (name.rfind("Ctrl+", 0) == 0) {
      mods |= KMOD_LCTRL;
      name = name.substr(5);
    } else {
      break;
    }
  }
  std::replace(name.begin(), name.end(), '_', ' ');
  const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  if (key == SDLK_UNKNOWN) return false;
  event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = mods;
  return true;
}

SDL_Event button_event(bool down, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return event;
}

}  // namespace

bool read_input_script(std::istream& in, std::vector<ScriptedEvent>& out, std::string& why) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string first;
    // `first` is not empty here because the read succeeded.
    if (!(words >> first) || first[0] == '#') continue;
    auto wrong = [&](const std::string& what) {
      why = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    ScriptedEvent scripted;
    try {
      std::size_t used = 0;
      scripted.tick = std::stoull(first, &used);
      // The number must take the whole word, so "12x" is refused; a word that stoull cannot read
      // throws and gets the same message.
      if (used != first.size()) return wrong("a tick count first");
    } catch (...) {
      return wrong("a tick count first");
    }
    std::string action, rest;
    // A line with only a tick leaves `action` empty, and it falls to the last branch.
    words >> action;
    if (action == "down" || action == "up") {
      std::string key;
      SDL_Event event;
      if (!(words >> key) || !key_event(key, action == "down", event)) return wrong("no such key");
      scripted.events.push_back(event);
    } else if (action == "click" || action == "rclick") {
      int x, y;
      if (!(words >> x >> y)) return wrong("click X Y");
      const Uint8 button = action == "click" ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
      scripted.events.push_back(button_event(true, button, x, y));
      scripted.events.push_back(button_event(false, button, x, y));
    } else if (action == "close") {
      SDL_Event event{};
      event.type = SDL_QUIT;
      scripted.events.push_back(event);
    } else {
      return wrong("down, up, click, rclick or close");
    }
    // Any word left after the action's own words refuses the line.
    if (words >> rest) return wrong("too many words");
    out.push_back(std::move(scripted));
  }
  return true;
}

}  // namespace phonesim::window
