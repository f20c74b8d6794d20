/*
 * Tests the window's three key mappings. phone_key turns PC keys into the phone's key codes, and
 * window_command claims the keys the window acts on itself. typed_character gives the settings
 * panel printable characters only. Each listed window key also maps to phone key 0, so it never
 * reaches the phone.
 */
#include "phonesim/window/keymap.h"

#include <gtest/gtest.h>

#include "frame/services_screens.h"

namespace phonesim::window {
namespace {

TEST(Keymap, PcKeysAreTheKeypadsKeys) {
  // Shift turns 8 and 3 into * and #, as on a PC keyboard; a code of 0 means the phone gets
  // nothing.
  struct Case {
    SDL_Keycode key;
    Uint16 mods;
    int code;
  } cases[] = {
      {SDLK_UP, 0, fw::kKeyUp},           {SDLK_DOWN, 0, fw::kKeyDown},        {SDLK_LEFT, 0, fw::kKeyLeft},
      {SDLK_RIGHT, 0, fw::kKeyRight},     {SDLK_RETURN, 0, fw::kKeyEnter},        {SDLK_KP_ENTER, 0, fw::kKeyEnter},
      {SDLK_F1, 0, fw::kKeyLeftSoft},     {SDLK_MINUS, 0, fw::kKeyLeftSoft},   {SDLK_KP_MINUS, 0, fw::kKeyLeftSoft},
      {SDLK_F2, 0, fw::kKeyRightSoft},    {SDLK_EQUALS, 0, fw::kKeyRightSoft}, {SDLK_KP_PLUS, 0, fw::kKeyRightSoft},
      {SDLK_0, 0, '0'},            {SDLK_9, 0, '9'},             {SDLK_KP_0, 0, '0'},
      {SDLK_KP_7, 0, '7'},         {SDLK_8, KMOD_LSHIFT, '*'},   {SDLK_3, KMOD_RSHIFT, '#'},
      {SDLK_HOME, 0, fw::kKeyGreen}, {SDLK_END, 0, fw::kKeyRed}, {SDLK_ESCAPE, 0, fw::kKeyRed},
      {SDLK_KP_MULTIPLY, 0, '*'},  {SDLK_HASH, 0, '#'},          {SDLK_3, 0, '3'},
      // Keys the window keeps: with Ctrl, and the ones the phone lacks.
      {SDLK_DOWN, KMOD_LCTRL, 0},  {SDLK_5, KMOD_LALT, 0},       {SDLK_a, 0, 0},
      {SDLK_F3, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(phone_key(c.key, c.mods), c.code) << "key " << c.key << " mods " << c.mods;
}

TEST(Keymap, WindowKeysNeverReachThePhone) {
  const std::pair<SDL_Keycode, Uint16> keys[] = {{SDLK_F3, 0}, {SDLK_F4, KMOD_LSHIFT}, {SDLK_F12, 0},
                                                 {SDLK_DOWN, KMOD_LCTRL}, {SDLK_RETURN, KMOD_RCTRL}};
  for (const auto& [key, mods] : keys) {
    EXPECT_NE(window_command(key, mods), Command::none) << key;
    EXPECT_EQ(phone_key(key, mods), 0) << key;
  }
  // Shift reverses F4's direction through the profiles, and Down without Ctrl is left to the
  // phone.
  EXPECT_EQ(window_command(SDLK_F4, 0), Command::profile_up);
  EXPECT_EQ(window_command(SDLK_F4, KMOD_LSHIFT), Command::profile_down);
  EXPECT_EQ(window_command(SDLK_DOWN, 0), Command::none);
  EXPECT_EQ(window_command(SDLK_s, KMOD_LCTRL), Command::settings);
}

TEST(Keymap, TheSettingsPanelTypesPrintableCharactersOnly) {
  struct Case {
    SDL_Keycode key;
    Uint16 mods;
    char typed;
  };
  // Only keys that print something type; Ctrl chords, Enter, Backspace, Delete, function keys and
  // the number pad's 5 give 0.
  const Case cases[] = {{SDLK_7, 0, '7'},     {SDLK_a, 0, 'a'},          {SDLK_a, KMOD_LSHIFT, 'A'},
                        {SDLK_SPACE, 0, ' '}, {SDLK_PERIOD, 0, '.'},     {SDLK_s, KMOD_LCTRL, 0},
                        {SDLK_RETURN, 0, 0},  {SDLK_BACKSPACE, 0, 0},    {SDLK_DELETE, 0, 0},
                        {SDLK_F1, 0, 0},      {SDLK_KP_5, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(typed_character(c.key, c.mods), c.typed) << "key " << c.key;
}

}  // namespace
}  // namespace phonesim::window
