/*
 * Tests read_input_script, which turns lines of a tick count, an action and its words into SDL
 * events at those ticks. On a bad line it stops with a message naming the first such line. The
 * suite brings up SDL's video once, since key names are looked up through it.
 */
#include "phonesim/window/input_script.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sstream>

namespace phonesim::window {
namespace {

// SDL knows key names once its video is up; the dummy driver needs no display.
class InputScript : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(InputScript, ReadsKeysWithModifiersClicksAndClose) {
  std::istringstream in(
      "# comment\n"
      "\n"
      "10 down Shift+3\n"
      "12 up Keypad_Enter\n"
      "20 down Ctrl+Shift+Down\n"
      "30 rclick 100 7\n"
      "40 close\n");
  std::vector<ScriptedEvent> events;
  std::string why;
  ASSERT_TRUE(read_input_script(in, events, why)) << why;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].tick, 10u);
  EXPECT_EQ(events[0].events[0].type, SDL_KEYDOWN);
  EXPECT_EQ(events[0].events[0].key.keysym.sym, SDLK_3);
  // Shift+ in the script sets the left Shift in the event's modifiers.
  EXPECT_EQ(events[0].events[0].key.keysym.mod, KMOD_LSHIFT);
  EXPECT_EQ(events[1].events[0].type, SDL_KEYUP);
  EXPECT_EQ(events[1].events[0].key.keysym.sym, SDLK_KP_ENTER);
  EXPECT_EQ(events[1].events[0].key.keysym.scancode, SDL_SCANCODE_KP_ENTER);
  EXPECT_EQ(events[2].events[0].key.keysym.mod, KMOD_LCTRL | KMOD_LSHIFT);
  // A click is a press and a release together in one scripted event, both at the given X and Y.
  ASSERT_EQ(events[3].events.size(), 2u);
  EXPECT_EQ(events[3].events[0].type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(events[3].events[1].type, SDL_MOUSEBUTTONUP);
  EXPECT_EQ(events[3].events[0].button.button, SDL_BUTTON_RIGHT);
  EXPECT_EQ(events[3].events[0].button.x, 100);
  EXPECT_EQ(events[4].events[0].type, SDL_QUIT);
}

TEST_F(InputScript, NamesTheFirstWrongLine) {
  // Each case has one fault; a tick count followed by letters, as in 10x, is refused as a whole
  // rather than read as 10.
  const std::pair<const char*, const char*> cases[] = {
      {"x down Up\n", "line 1: a tick count first"},
      {"1 down Up\n5 down NoSuchKey\n", "line 2: no such key"},
      {"1 click 10\n", "line 1: click X Y"},
      {"1 press Up\n", "line 1: down, up, click, rclick or close"},
      {"1 close now\n", "line 1: too many words"},
      {"10x up Up\n", "line 1: a tick count first"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    std::vector<ScriptedEvent> events;
    std::string why;
    EXPECT_FALSE(read_input_script(in, events, why)) << text;
    EXPECT_EQ(why, message) << text;
  }
}

}  // namespace
}  // namespace phonesim::window
