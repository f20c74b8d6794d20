// The phone in a window: the display at an integer scale beside a drawn keypad, the PC keyboard and the mouse as
// keypad, a status line whose devices can be changed, a launcher, the task list, the log, and the melody player
// on the desk's sound card. Phone time runs with the desk's clock, 216 ticks a second.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "phonesim/core/phone.h"
#include "phonesim/screens/font.h"
#include "phonesim/window/canvas.h"
#include "phonesim/window/image_watch.h"
#include "phonesim/window/input_script.h"
#include "phonesim/window/keymap.h"
#include "phonesim/window/launcher.h"
#include "phonesim/window/layout.h"
#include "phonesim/window/phone_clock.h"
#include "phonesim/window/settings_panel.h"
#include "phonesim/window/sound_out.h"

namespace phonesim::window {

class Window {
 public:
  // Seconds of some steady clock; phone time follows it.
  using Clock = std::function<double()>;

  Window(Phone& phone, std::string shots_dir, Clock clock = wall_seconds);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window (SDL video and audio must be initialised); false with the reason.
  bool open(std::string& why);
  // Input to push as the clock reaches each event's tick (counted from the opening).
  void play(std::vector<ScriptedEvent> script) {
    script_ = std::move(script);
    script_next_ = 0;
  }
  // One turn of the loop: the input due, phone time up to the clock, a new frame. False once closed.
  bool turn();
  // Logs what a listener would want to know at the end: the sound's dropouts.
  void finish();
  // Whether an image rebuilt while it runs is started anew as soon as its file has settled, rather than on Ctrl+L.
  void reload_at_once(bool at_once) { reload_at_once_ = at_once; }
  // Seconds of the window's clock between two looks at the elf folders.
  static constexpr double kWatchSeconds = 0.5;

  const Canvas& canvas() const { return *canvas_; }
  const Layout& layout() const { return layout_; }
  // Where the status line's fields were last drawn, for the mouse.
  enum class Field { profile, battery, load, clock, call, card };
  const std::map<Field, Rect>& fields() const { return fields_; }
  const SettingsPanel& settings_panel() const { return settings_panel_; }

  // Figures of the loop, for the benchmark, in seconds per frame.
  struct Figures {
    struct Span {
      double total = 0, worst = 0;
      void add(double seconds) {
        total += seconds;
        if (seconds > worst) worst = seconds;
      }
    };
    std::uint64_t frames = 0, ticks = 0;
    std::uint64_t over_budget = 0;  // frames whose phone work and drawing together took longer than one tick
    Span phone;    // the phone's work between two frames: timers, refills, handlers
    Span draw;     // drawing the window in memory
    Span present;  // handing the changed rows to the display server (mostly waiting for it)
  };
  const Figures& figures() const { return figures_; }
  std::uint64_t dropouts() const { return sound_.dropouts(); }
  double sound_played() const { return sound_.seconds_played(); }

 private:
  void handle(const SDL_Event& event);
  void key_down(const SDL_KeyboardEvent& key);
  void key_up(const SDL_KeyboardEvent& key);
  void click(int x, int y, bool forward);
  void panel_key(SDL_Keycode key, Uint16 mods);
  void panel_click(int x, int y, bool forward);
  void toggle_settings_panel();
  void press(int source, int code);
  void release(int source);
  void release_all();
  void command(Command what);
  void change(Field field, bool forward);
  void launch(std::size_t index);
  void rescan();
  void watch_images();
  void reload();
  std::size_t first_shown_entry() const;
  void fire_repeats();
  void push_scripted();
  // The phone's tick of the next scripted event (one must be left).
  std::uint64_t next_scripted_tick() const { return phone_clock_.started_tick() + script_[script_next_].tick; }

  void draw();
  void draw_status();
  void draw_phone();
  void draw_panes();
  void draw_log(const Rect& pane);
  void draw_settings_panel();
  void present();

  Phone& phone_;
  std::string shots_dir_;
  Clock clock_;
  SDL_Window* window_ = nullptr;
  Layout layout_;
  std::unique_ptr<Canvas> canvas_;
  std::vector<std::uint32_t> shown_;  // what the screen shows, to hand X only the rows that changed
  bool shown_valid_ = false;
  const Font& font_ = Font::unifont();
  SoundOut sound_;
  bool closed_ = false;

  PhoneClock phone_clock_;

  struct Held {
    int code;
    std::uint64_t next_repeat;
  };
  // By source: a keyboard scancode, or kMouse.
  std::map<int, Held> held_;
  std::vector<ScriptedEvent> script_;
  std::size_t script_next_ = 0;

  std::vector<LaunchEntry> entries_;
  std::size_t selected_ = 0;
  std::optional<std::string> ringtone_;  // the melody a ringing call plays
  std::deque<std::string> log_lines_;
  std::map<Field, Rect> fields_;
  Figures figures_;

  std::optional<ImageWatch> watch_;
  double next_watch_ = 0;
  std::set<std::string> rebuilt_;  // images rebuilt while instances of them run, until they are reloaded
  bool reload_at_once_ = false;

  SettingsPanel settings_panel_{phone_};
  Rect panel_enter_, panel_back_;  // where the panel's buttons were last drawn
};

}  // namespace phonesim::window
