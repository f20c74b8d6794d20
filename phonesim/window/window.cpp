/*
 * Drives the simulated phone from an SDL window. Each turn works out a target tick from the phone
 * clock, runs the phone towards it in steps cut short at every due key repeat and scripted event,
 * then draws the canvas and sends only the changed rows to the display. Input from the keyboard,
 * the mouse and a played script all passes through handle; held keys are kept per source with
 * their next repeat tick. open must succeed before turn: it hooks the phone's log and sound
 * output, which the destructor unhooks. A folder watcher marks running images as rebuilt, and
 * reload closes and restarts them; run_window sets SDL up and paces the loop.
 */
#include "phonesim/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "frame/services_screens.h"
#include "phonesim/core/keys.h"
#include "phonesim/around_core.h"
#include "phonesim/screens/png.h"

namespace phonesim::window {

namespace {

// Hold-to-repeat at a pace that feels like a phone's: the first repeat after half a second, then ten a second.
constexpr std::uint64_t kRepeatDelay = 108, kRepeatPeriod = 22;
// A source below zero, so a mouse press never collides with a keyboard scancode in held_ and is
// released by any mouse button going up.
constexpr int kMouse = -1;  // the source of keys clicked on the drawn keypad
// The log pane keeps only the newest lines: the 501st line pushes out the oldest.
constexpr std::size_t kLogKept = 500;
// Profiles wrap within 0 to 7; battery and load move in steps of ten percent.
constexpr int kProfiles = 8, kPercentStep = 10;

}  // namespace

// Only stores its arguments; nothing is opened or hooked until open.
Window::Window(Phone& phone, std::string shots_dir, Clock clock)
    : phone_(phone), shots_dir_(std::move(shots_dir)), clock_(std::move(clock)) {}

// The log listener and audio_out both capture this, so they are cleared before the window goes
// away.
Window::~Window() {
  phone_.log.set_listener(nullptr);
  phone_.audio_out = nullptr;
  if (window_) SDL_DestroyWindow(window_);
}

// Sizes the layout from the screens' frame when it has a positive size, else from the default
// display size. On failure `why` gets SDL's error and false comes back before anything is hooked.
bool Window::open(std::string& why) {
  if (!font_.loaded()) std::cerr << "phonesim: Unifont is not installed, no lettering\n";
  int width = Layout::kDisplayWidth, height = Layout::kDisplayHeight;
  if (phone_.screens()) {
    const Screens::Frame frame = phone_.screens()->frame();
    if (frame.width > 0 && frame.height > 0) width = frame.width, height = frame.height;
  }
  SDL_DisplayMode desk{};
  // When the desktop mode cannot be read, 768 rows stand in for the desk's height.
  const int desk_height = SDL_GetDesktopDisplayMode(0, &desk) == 0 ? desk.h : 768;
  layout_ = Layout::make(width, height, desk_height);
  window_ = SDL_CreateWindow(("phonesim " + phone_.devices.family).c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, layout_.width, layout_.height, SDL_WINDOW_SHOWN);
  if (!window_) {
    why = SDL_GetError();
    return false;
  }
  canvas_ = std::make_unique<Canvas>(layout_.width, layout_.height);

  phone_.log.set_listener([this](const std::string& line) {
    log_lines_.push_back(line);
    if (log_lines_.size() > kLogKept) log_lines_.pop_front();
  });
  // Samples are stamped with the phone's time in seconds, so the sound queue lines them up by
  // phone time, not by when the desk delivered them.
  phone_.audio_out = [this](const std::int16_t* samples, std::size_t count, int rate) {
    sound_.play(samples, count, rate, double(phone_.scheduler.now()) / PhoneClock::kTicksPerSecond);
  };
  rescan();
  std::vector<std::string> folders{phone_.options().elf_dir};
  folders.insert(folders.end(), phone_.options().more_elf_dirs.begin(), phone_.options().more_elf_dirs.end());
  watch_.emplace(std::move(folders));
  // The first look at the folders comes one watch interval after opening.
  next_watch_ = clock_() + kWatchSeconds;
  // The phone clock starts from the current tick and the desk clock, so the first turn does not
  // run the phone to catch up with earlier time.
  phone_clock_.start(phone_.scheduler.now(), clock_(), phone_.held_seconds);
  draw();
  present();
  return true;
}

// Returns false once the window is closed, without drawing; otherwise the phone has reached the
// target tick and a frame has been shown.
bool Window::turn() {
  const std::uint64_t target = phone_clock_.target(phone_.scheduler.now(), clock_(), phone_.held_seconds);
  const double work_began = wall_seconds();
  watch_images();
  for (;;) {
    push_scripted();
    SDL_Event event;
    while (!closed_ && SDL_PollEvent(&event)) handle(event);
    if (closed_) return false;
    fire_repeats();
    const std::uint64_t now = phone_.scheduler.now();
    if (now >= target) break;
    std::uint64_t stop = target;
    // Example: now 100, target 104, a key due to repeat at 102: the phone runs 2 ticks, so the
    // repeat goes out at tick 102. The max with now + 1 keeps every run at least one tick long.
    for (const auto& [source, held] : held_) stop = std::min(stop, std::max(held.next_repeat, now + 1));
    if (script_next_ < script_.size()) stop = std::min(stop, std::max(next_scripted_tick(), now + 1));
    // Ticks run here are counted into the figures along with the frames.
    phone_.run(stop - now);
    figures_.ticks += stop - now;
  }
  const double draw_began = wall_seconds();
  draw();
  const double present_began = wall_seconds();
  present();
  ++figures_.frames;
  figures_.phone.add(draw_began - work_began);
  figures_.draw.add(present_began - draw_began);
  figures_.present.add(wall_seconds() - present_began);
  // A frame is over budget when phone work and drawing together took longer than one tick of desk
  // time.
  if (present_began - work_began > 1 / PhoneClock::kTicksPerSecond) ++figures_.over_budget;
  return true;
}

// Scripted events are pushed onto SDL's queue, so they reach handle by the same path as real
// input. Every entry whose tick has come goes at once, and the window's ID is set so they count as
// aimed at this window.
void Window::push_scripted() {
  while (script_next_ < script_.size() && next_scripted_tick() <= phone_.scheduler.now()) {
    for (SDL_Event event : script_[script_next_].events) {
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) event.key.windowID = SDL_GetWindowID(window_);
      if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        event.button.windowID = SDL_GetWindowID(window_);
      SDL_PushEvent(&event);
    }
    ++script_next_;
  }
}

void Window::handle(const SDL_Event& event) {
  switch (event.type) {
    // Any mouse button going up lets go of the key the mouse holds.
    case SDL_QUIT: closed_ = true; break;
    case SDL_KEYDOWN: key_down(event.key); break;
    case SDL_KEYUP: key_up(event.key); break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
        click(event.button.x, event.button.y, event.button.button == SDL_BUTTON_LEFT);
      break;
    case SDL_MOUSEBUTTONUP: release(kMouse); break;
    case SDL_WINDOWEVENT:
      // Keys let go while another window had the keyboard would otherwise stay held on the phone.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all();
      // Exposure invalidates what present believes is on screen, so the next frame is sent whole.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) shown_valid_ = false;
      break;
    default: break;
  }
}

// Window commands come first, even with the settings panel open, so the key that opens the panel
// also closes it. With the panel open, the remaining keys go to it and never to the phone. A zero
// from phone_key means the key has no phone meaning.
void Window::key_down(const SDL_KeyboardEvent& key) {
  if (key.repeat) return;  // the phone repeats held keys itself, at its own pace
  const Command what = window_command(key.keysym.sym, key.keysym.mod);
  if (what != Command::none) return command(what);
  if (settings_panel_.is_open()) return panel_key(key.keysym.sym, key.keysym.mod);
  if (const int code = phone_key(key.keysym.sym, key.keysym.mod)) press(key.keysym.scancode, code);
}

void Window::key_up(const SDL_KeyboardEvent& key) { release(key.keysym.scancode); }

// Each source holds at most one key; a second press from the same source is ignored until its
// release. With the 108-tick delay, a press at tick 5 first repeats at tick 113.
void Window::press(int source, int code) {
  if (held_.count(source)) return;
  held_[source] = {code, phone_.scheduler.now() + kRepeatDelay};
  phone_.log.event("window key press " + key_name(code));
  phone_.key(fw::kKeyPressed, code);
}

// A release from a source with nothing held, such as a key-up whose press was a command, does
// nothing.
void Window::release(int source) {
  auto it = held_.find(source);
  if (it == held_.end()) return;
  const int code = it->second.code;
  held_.erase(it);
  phone_.log.event("window key release " + key_name(code));
  phone_.key(fw::kKeyReleased, code);
}

void Window::release_all() {
  while (!held_.empty()) release(held_.begin()->first);
}

// turn runs the phone only as far as the next repeat, so normally one fires per call; after a
// longer jump the inner loop sends every missed repeat, 22 ticks apart in schedule.
void Window::fire_repeats() {
  for (auto& [source, held] : held_)
    while (held.next_repeat <= phone_.scheduler.now()) {
      held.next_repeat += kRepeatPeriod;
      phone_.key(fw::kKeyRepeated, held.code);
    }
}

// Order of precedence: a drawn key, then a status field, then the open settings panel, then the
// launcher. The launcher's first line is its heading: a click at pane.y + kLine + 3 picks the
// first entry shown, and a click past the last entry does nothing.
void Window::click(int x, int y, bool forward) {
  if (const DrawnKey* key = layout_.key_at(x, y)) return press(kMouse, key->code);
  for (const auto& [field, rect] : fields_)
    if (rect.contains(x, y)) return change(field, forward);
  if (settings_panel_.is_open()) return panel_click(x, y, forward);
  const Rect& pane = layout_.launcher;
  if (pane.contains(x, y) && y >= pane.y + Layout::kLine) {
    const std::size_t row = first_shown_entry() + std::size_t((y - pane.y) / Layout::kLine - 1);
    if (row < entries_.size()) launch(row);
  }
}

// The launcher scrolls so that the selection stays within the rows the pane can show.
std::size_t Window::first_shown_entry() const { return Layout::first_shown(selected_, Layout::rows(layout_.launcher)); }

// Arrows move and step the selection, Return and keypad Enter confirm, Escape goes back; any other
// key is typed when typed_character makes a character of it.
void Window::panel_key(SDL_Keycode key, Uint16 mods) {
  SettingsPanel& panel = settings_panel_;
  switch (key) {
    case SDLK_UP: return panel.up();
    case SDLK_DOWN: return panel.down();
    case SDLK_LEFT: return panel.step(false);
    case SDLK_RIGHT: return panel.step(true);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return panel.enter();
    case SDLK_ESCAPE: return panel.back();
    case SDLK_BACKSPACE: return panel.erase();
    default:
      if (const char c = typed_character(key, mods)) panel.type(c);
  }
}

// The buttons are checked before the rows; rows start one line below the pane's top, and a row
// index is offset by the panel's scroll position.
void Window::panel_click(int x, int y, bool forward) {
  if (panel_enter_.contains(x, y)) return settings_panel_.enter();
  if (panel_back_.contains(x, y)) return settings_panel_.back();
  const Rect& pane = layout_.settings;
  const int row = (y - pane.y) / Layout::kLine - 1;
  if (!pane.contains(x, y) || row < 0 || row >= layout_.settings_rows()) return;
  settings_panel_.pick(Layout::first_shown(settings_panel_.selected(), layout_.settings_rows()) + std::size_t(row),
                       forward);
}

void Window::toggle_settings_panel() {
  if (settings_panel_.is_open()) return settings_panel_.close();
  // The images the launcher offers, and those that run from elsewhere.
  std::vector<std::string> names = image_names(phone_.options().elf_dir);
  for (const auto& image : phone_.images.all()) names.push_back(image->name);
  settings_panel_.open(names);
}

void Window::command(Command what) {
  switch (what) {
    case Command::none: break;
    case Command::call: change(Field::call, true); break;
    case Command::profile_up: change(Field::profile, true); break;
    case Command::profile_down: change(Field::profile, false); break;
    case Command::battery_down: change(Field::battery, false); break;
    case Command::battery_up: change(Field::battery, true); break;
    case Command::load_down: change(Field::load, false); break;
    case Command::load_up: change(Field::load, true); break;
    case Command::clock: change(Field::clock, true); break;
    case Command::card: change(Field::card, true); break;
    case Command::picture: {
      // The file is named after the current tick, so two pictures at the same tick share a path.
      const std::string path = shots_dir_ + "/window-" + std::to_string(phone_.scheduler.now()) + ".png";
      // Drawing first makes the picture show the state at the key rather than the previous frame.
      draw();
      if (phonesim::write_png(path, canvas_->width(), canvas_->height(), canvas_->pixels()))
        phone_.log.event("window shot " + quoted(path));
      else
        std::cerr << "phonesim: cannot write " << path << "\n";
      break;
    }
    case Command::display_picture: {
      const std::string path = shots_dir_ + "/display-" + std::to_string(phone_.scheduler.now()) + ".png";
      if (phone_.screens() && phone_.screens()->shot(path))
        phone_.log.event("window shot " + quoted(path));
      else
        std::cerr << "phonesim: no picture of the display written\n";
      break;
    }
    case Command::launcher_up:
      if (selected_ > 0) --selected_;
      break;
    case Command::launcher_down:
      if (selected_ + 1 < entries_.size()) ++selected_;
      break;
    case Command::launch:
      if (selected_ < entries_.size()) launch(selected_);
      break;
    case Command::rescan: rescan(); break;
    case Command::reload: reload(); break;
    case Command::settings: toggle_settings_panel(); break;
    case Command::quit: closed_ = true; break;
  }
}

// Example: profile 0 stepped back becomes (0 - 1 + 8) % 8 = 7; battery 100 stepped back becomes
// 90, and stepped forward it stays at 100 because of the clamp; load 0 stepped back stays 0.
void Window::change(Field field, bool forward) {
  Devices& d = phone_.devices;
  const int step = forward ? 1 : -1;
  auto percent = [&](auto value) { return std::clamp(int(value) + step * kPercentStep, 0, 100); };
  switch (field) {
    case Field::profile:
      d.profile = (d.profile + step + kProfiles) % kProfiles;
      phone_.log.event("window set profile " + std::to_string(d.profile));
      break;
    case Field::battery:
      d.battery = std::uint16_t(percent(d.battery));
      phone_.log.event("window set battery " + std::to_string(d.battery));
      break;
    case Field::load:
      d.load = std::uint32_t(percent(d.load));
      phone_.log.event("window set load " + std::to_string(d.load));
      break;
    case Field::clock:
      d.clock_high = !d.clock_high;
      phone_.log.event(std::string("window set clock ") + (d.clock_high ? "high" : "low"));
      break;
    case Field::call: {
      using Call = Devices::Call;
      // Both tables are indexed by the current call state in the order none, ringing, active, the
      // same order kNames uses.
      static constexpr Call kNext[] = {Call::ringing, Call::active, Call::none};  // after none, ringing, active
      static constexpr Call kPrevious[] = {Call::active, Call::none, Call::ringing};
      d.call = (forward ? kNext : kPrevious)[int(d.call)];
      static constexpr const char* kNames[] = {"none", "ringing", "active"};
      phone_.log.event(std::string("window set call ") + kNames[int(d.call)]);
      // The window is what starts the ringtone player when a call rings, with the path as it stands.
      if (d.call == Call::ringing && ringtone_) phone_.start(kRingtonePlayer, ringtone_);
      break;
    }
    case Field::card:
      // With no card slot to use, the card command does nothing and logs nothing.
      if (!phone_.disks.has_card()) break;
      phone_.disks.set_card(!phone_.disks.card_in());
      phone_.log.event(std::string("window set card ") + (phone_.disks.card_in() ? "in" : "out"));
      break;
  }
}

// Launching moves the selection to the entry; a melody entry also becomes the ringtone that later
// calls play.
void Window::launch(std::size_t index) {
  selected_ = index;
  const LaunchEntry& entry = entries_[index];
  if (entry.melody) ringtone_ = entry.melody;
  phone_.start(entry.name, entry.argument());
}

// Only disks 0: and 4: that map to a host folder are searched for melodies.
void Window::rescan() {
  std::vector<DiskFolder> disks;
  for (char letter : {'0', '4'})
    if (auto host = phone_.disks.host_path(std::string(1, letter) + ":\\")) disks.push_back({letter, *host});
  entries_ = launch_entries(phone_.options().elf_dir, find_melodies(disks));
  // The selection is clamped to the new list, to 0 when the list is empty.
  selected_ = std::min(selected_, entries_.empty() ? 0 : entries_.size() - 1);
  // Without the ringtone player's image there are no melody entries, and a call rings silently.
  for (const LaunchEntry& entry : entries_)
    if (!ringtone_ && entry.melody) ringtone_ = entry.melody;
}

namespace {

// An instance that runs: placed, neither stopped nor being freed, with a task.
bool runs(const Phone& phone, const Image& image, const std::string& name) {
  return image.name == name && !image.freeing && !image.stopped && phone.tasks.has_tasks(&image);
}

}  // namespace

// Looks at the folders only once per watch interval of desk time. Images that changed but have no
// running instance only refresh the launcher; each running one is logged as rebuilt once, until
// reload clears the set.
void Window::watch_images() {
  const double now = clock_();
  if (now < next_watch_) return;
  next_watch_ = now + kWatchSeconds;
  const std::vector<std::string> changed = watch_->settled_changes();
  if (changed.empty()) return;
  rescan();  // an image built for the first time belongs in the launcher
  for (const std::string& name : changed) {
    const auto& all = phone_.images.all();
    if (std::none_of(all.begin(), all.end(), [&](const auto& image) { return runs(phone_, *image, name); })) continue;
    if (rebuilt_.insert(name).second) phone_.log.event("window rebuilt " + name);
  }
  if (reload_at_once_) reload();
}

void Window::reload() {
  // The set is taken and cleared up front, so images found rebuilt later wait for the next reload.
  const std::set<std::string> names = std::move(rebuilt_);
  rebuilt_.clear();
  for (const std::string& name : names) {
    // Each instance closes through its own close handler, and comes back with what it was started with.
    std::vector<std::optional<std::string>> arguments;
    std::set<const Image*> instances;
    for (const auto& image : phone_.images.all())
      if (runs(phone_, *image, name)) {
        // One argument per running instance, so each instance is started again with what it had.
        arguments.push_back(image->argument);
        instances.insert(image.get());
      }
    // An image whose instances all closed since the watcher saw it is skipped without a log line.
    if (instances.empty()) continue;  // closed meanwhile
    phone_.log.event("reload " + name);
    std::vector<int> ids;
    for (const Task& task : phone_.tasks.all())
      if (instances.count(task.image)) ids.push_back(task.id);
    for (int id : ids) phone_.tasks.close(id);
    // Draining lets the close handlers and the freeing of the old instance run before any new
    // start, so the old instance is gone first.
    phone_.scheduler.drain();
    for (const auto& argument : arguments) phone_.start(name, argument);
  }
}

// Logs the whole seconds played and the count of sound dropouts.
void Window::finish() {
  phone_.log.event("window sound " + std::to_string(int(sound_.seconds_played())) + " s, dropouts " +
                   std::to_string(sound_.dropouts()));
}

// Keeps a copy of what was last sent and trims unchanged rows from the top and bottom, so only the
// band between them is converted and updated. Example: if only row 10 differs, top is 10, bottom
// is 11 and one row is sent.
void Window::present() {
  // Handing the whole picture to X costs several milliseconds a frame; most frames change only the tick count.
  const int width = canvas_->width(), height = canvas_->height();
  const std::uint32_t* now = canvas_->pixels();
  // A canvas of a new size has no valid copy yet, so the whole picture is sent.
  if (shown_.size() != std::size_t(width) * height) {
    shown_.assign(std::size_t(width) * height, 0);
    shown_valid_ = false;
  }
  auto row_same = [&](int y) {
    return shown_valid_ && std::equal(now + std::ptrdiff_t(y) * width, now + std::ptrdiff_t(y + 1) * width,
                                      shown_.begin() + std::ptrdiff_t(y) * width);
  };
  int top = 0, bottom = height;
  while (top < bottom && row_same(top)) ++top;
  while (bottom > top && row_same(bottom - 1)) --bottom;
  // Nothing changed, so nothing is sent.
  if (top == bottom) return;
  std::copy(now + std::ptrdiff_t(top) * width, now + std::ptrdiff_t(bottom) * width,
            shown_.begin() + std::ptrdiff_t(top) * width);
  shown_valid_ = true;

  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // The band is converted into the window surface at the same row offset, using the surface's own
  // pitch and pixel format.
  SDL_ConvertPixels(width, bottom - top, SDL_PIXELFORMAT_XRGB8888, now + std::ptrdiff_t(top) * width, width * 4,
                    surface->format->format, static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(top) * surface->pitch,
                    surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect band{0, top, width, bottom - top};
  SDL_UpdateWindowSurfaceRects(window_, &band, 1);
}

}  // namespace phonesim::window

namespace phonesim {

// Returns 2 when there is no display, SDL cannot start, the input script cannot be read or the
// window cannot open; otherwise 0 once the window closes.
int run_window(Phone& phone, const std::string& shots_dir, bool reload_at_once) {
  using namespace window;
  // SDL falls back on drivers that show nothing; unless asked for one, no display means no window.
  const bool driver_chosen = std::getenv("SDL_VIDEODRIVER");
  if (!driver_chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::cerr << "phonesim: no display to open a window on (DISPLAY is not set)\n";
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "phonesim: no window: " << SDL_GetError() << "\n";
    return 2;
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  // A fallback driver is refused only when none was chosen through SDL_VIDEODRIVER.
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    std::cerr << "phonesim: no display to open a window on\n";
    SDL_Quit();
    return 2;
  }
  // Without a sound card (a virtual X server) SDL's dummy driver keeps the sound's pace all the same.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  int status = 0;
  {
    // The window lives in this block so that it is destroyed before SDL_Quit.
    Window window(phone, shots_dir);
    window.reload_at_once(reload_at_once);
    std::string why;
    std::vector<ScriptedEvent> script;
    // Key names are SDL's, known to it only once video is up.
    if (const char* path = std::getenv(kInputScriptVariable)) {
      std::ifstream in(path);
      if (!in) why = "cannot read it";
      if (!in || !read_input_script(in, script, why)) {
        std::cerr << path << ": " << why << "\n";
        status = 2;
      }
    }
    if (status == 0 && !window.open(why)) {
      std::cerr << "phonesim: no window: " << why << "\n";
      status = 2;
    }
    if (status == 0) {
      window.play(std::move(script));
      // About sixty frames a second; phone time does not depend on it.
      constexpr double kFrameSeconds = 1.0 / 60;
      // Paces frames on the desk clock; a late frame resets the schedule to now, so slow frames
      // are not followed by a burst of fast ones.
      for (double next = wall_seconds(); window.turn();) {
        next += kFrameSeconds;
        const double wait = next - wall_seconds();
        if (wait > 0) SDL_Delay(Uint32(wait * 1000));
        else next = wall_seconds();
      }
      window.finish();
      const auto& f = window.figures();
      auto ms = [&](const Window::Figures::Span& span) {
        // Means are taken per frame, with at least one frame counted so that an empty run does not
        // divide by zero.
        return std::to_string(span.total / double(std::max<std::uint64_t>(f.frames, 1)) * 1e3) + " ms mean, " +
               std::to_string(span.worst * 1e3) + " ms worst";
      };
      std::cerr << "phonesim: window: " << f.frames << " frames, " << f.ticks << " ticks; phone work " << ms(f.phone)
                << "; drawing " << ms(f.draw) << "; handing to the display " << ms(f.present) << "; "
                << f.over_budget << " frames took more than a tick for phone work and drawing\n";
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace phonesim
