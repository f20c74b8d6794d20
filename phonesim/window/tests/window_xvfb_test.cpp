// The window on a (virtual) X server, driven by scripted PC keys and clicks through SDL's event queue, the path
// the keyboard and the mouse take. The clock is the test's: every run sees the same ticks.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/services_screens.h"
#include "phonesim/settings/settings_edit.h"
#include "phonesim/settings/settings_files.h"
#include "phonesim/window/window.h"

namespace phonesim::window {
namespace {

namespace fs = std::filesystem;

// A display whose pixels are all different, and a record of the keys that reach the screens.
class FakeScreens : public Screens {
 public:
  explicit FakeScreens(Phone& phone) : phone_(phone), pixels_(Layout::kDisplayWidth * Layout::kDisplayHeight) {
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  }
  struct Key {
    std::uint64_t tick;
    int event, code;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;
  std::vector<std::uint32_t>& pixels() { return pixels_; }

  void key(int event, int code) override { keys.push_back({phone_.scheduler.now(), event, code}); }
  void type(const std::u16string&) override {}
  void dump(Log&) override {}
  bool shot(const std::string&) override { return false; }
  void image_gone(Image*) override {}
  void popup(int, const std::string&) override {}
  Frame frame() override { return {Layout::kDisplayWidth, Layout::kDisplayHeight, pixels_.data()}; }

 private:
  Phone& phone_;
  std::vector<std::uint32_t> pixels_;
};

std::ostream& operator<<(std::ostream& out, const FakeScreens::Key& k) {
  return out << "{" << k.tick << ", " << k.event << ", " << k.code << "}";
}

class WindowOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
  }
  // No SDL_Quit: it unloads the X libraries SDL loaded, and the leak checker then blames what they hold on an
  // unknown module. The process ends right after.

  void SetUp() override {
    char pattern[] = "/tmp/window-xvfb-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* folder : {"disk0", "disk4", "elf", "shots"}) fs::create_directories(root_ + "/" + folder);
    // A melody on the card, and a stand-in ringtone player that only shows how it was started.
    std::ofstream(root_ + "/disk4/ring.mp3") << "x";
    fs::copy_file(std::string(TEST_ELF_DIR) + "/Tamsel.elf", root_ + "/elf/Tamsel.elf");
    fs::copy_file(std::string(TEST_ELF_DIR) + "/Tamsel.elf", root_ + "/elf/Tolvane.elf");
    Phone::Options options;
    options.disk0 = root_ + "/disk0";
    options.disk4 = root_ + "/disk4";
    options.elf_dir = root_ + "/elf";
    phone_ = std::make_unique<Phone>(options);
    phone_->log.set_quiet(true);
    auto screens = std::make_unique<FakeScreens>(*phone_);
    screens_ = screens.get();
    phone_->set_screens(std::move(screens));
    window_ = std::make_unique<Window>(*phone_, root_ + "/shots", [this] { return seconds_; });
    std::string why;
    ASSERT_TRUE(window_->open(why)) << why;
  }
  void TearDown() override {
    window_.reset();
    phone_->quit();
    phone_.reset();
    fs::remove_all(root_);
  }

  void play(const std::string& script) {
    std::istringstream in(script);
    std::vector<ScriptedEvent> events;
    std::string why;
    ASSERT_TRUE(read_input_script(in, events, why)) << why;
    window_->play(std::move(events));
  }
  // Turns of the loop, a frame's worth of ticks (about 4) each, until `ticks` have passed.
  void run(std::uint64_t ticks) {
    const std::uint64_t end = phone_->scheduler.now() + ticks;
    while (phone_->scheduler.now() < end) {
      seconds_ += 4.0 / 216;
      ASSERT_TRUE(window_->turn());
    }
  }
  std::string log_text() {
    std::string text;
    for (const std::string& line : log_) text += line + "\n";
    return text;
  }
  // Takes the log from the window's pane.
  void keep_log() {
    phone_->log.set_listener([this](const std::string& line) { log_.push_back(line); });
  }
  std::uint32_t at(int x, int y) const { return window_->canvas().at(x, y); }
  Rect key_rect(int code) const {
    for (const DrawnKey& key : window_->layout().keys)
      if (key.code == code) return key.rect;
    return {};
  }

  std::string root_;
  double seconds_ = 0;
  std::unique_ptr<Phone> phone_;
  FakeScreens* screens_ = nullptr;
  std::unique_ptr<Window> window_;
  std::vector<std::string> log_;
};

TEST_F(WindowOnX, HeldKeysRepeatAndEveryKeyIsReleasedAsTheFirmwareSendsIt) {
  const std::uint64_t t0 = phone_->scheduler.now();
  play("5 down Down\n170 up Down\n180 down Shift+3\n182 up Shift+3\n"
       "190 down Ctrl+Down\n192 up Ctrl+Down\n200 down F1\n202 up F1\n204 down =\n206 up =\n");
  run(60);
  const Rect down = key_rect(fw::kKeyDown);
  const std::uint32_t held = at(down.x + 2, down.y + 2);
  run(160);
  EXPECT_NE(at(down.x + 2, down.y + 2), held) << "the drawn key shows it is held, then let go";
  constexpr int press = fw::kKeyPressed, repeat = fw::kKeyRepeated, release = fw::kKeyReleased;
  const std::vector<FakeScreens::Key> expected = {
      {t0 + 5, press, fw::kKeyDown},       {t0 + 113, repeat, fw::kKeyDown},    {t0 + 135, repeat, fw::kKeyDown},
      {t0 + 157, repeat, fw::kKeyDown},    {t0 + 170, release, fw::kKeyDown},   {t0 + 180, press, '#'},
      {t0 + 182, release, '#'},            {t0 + 200, press, fw::kKeyLeftSoft}, {t0 + 202, release, fw::kKeyLeftSoft},
      {t0 + 204, press, fw::kKeyRightSoft}, {t0 + 206, release, fw::kKeyRightSoft},
  };

  EXPECT_EQ(screens_->keys, expected);
}

TEST_F(WindowOnX, TheDesksOwnRepeatIsIgnoredAndLosingTheKeyboardLetsKeysGo) {
  play("1 down 5\n");
  run(4);
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.repeat = 1;  // what the desk sends while a key stays down
  event.key.keysym.sym = SDLK_5;
  event.key.keysym.scancode = SDL_SCANCODE_5;
  SDL_PushEvent(&event);
  run(4);
  event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  run(4);
  ASSERT_EQ(screens_->keys.size(), 2u);
  EXPECT_EQ(screens_->keys[0].event, fw::kKeyPressed);
  EXPECT_EQ(screens_->keys[1].event, fw::kKeyReleased);
  EXPECT_EQ(screens_->keys[1].code, '5');
}

TEST_F(WindowOnX, TheDisplayShowsTheScreensFramePixelForPixelAtItsScale) {
  run(4);
  const Layout& l = window_->layout();
  auto check = [&] {
    for (int y = 0; y < l.display.h; ++y)
      for (int x = 0; x < l.display.w; ++x) {
        const std::uint32_t want = screens_->pixels()[std::size_t(y / l.scale) * Layout::kDisplayWidth + x / l.scale];
        if (at(l.display.x + x, l.display.y + y) != want) return ::testing::AssertionFailure() << x << "," << y;
      }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(check());
  screens_->pixels().assign(screens_->pixels().size(), 0x123456);
  run(4);
  EXPECT_TRUE(check()) << "the next frame shows what the screens drew since";
}

TEST_F(WindowOnX, ClicksWorkTheDrawnKeysAndTheStatusLine) {
  keep_log();
  run(4);
  const Rect five = key_rect('5');
  const Rect call = window_->fields().at(Window::Field::call);
  const Rect profile = window_->fields().at(Window::Field::profile);
  const Rect battery = window_->fields().at(Window::Field::battery);
  std::ostringstream script;
  script << "1 click " << five.x + 5 << " " << five.y + 5 << "\n"
         << "2 rclick " << profile.x + 2 << " " << profile.y + 2 << "\n"
         << "3 rclick " << battery.x + 2 << " " << battery.y + 2 << "\n"
         << "4 down F7\n5 up F7\n6 down F9\n7 up F9\n";
  play(script.str());
  run(8);
  ASSERT_EQ(screens_->keys.size(), 2u);
  EXPECT_EQ(screens_->keys[0].event, fw::kKeyPressed);
  EXPECT_EQ(screens_->keys[0].code, '5');
  EXPECT_EQ(screens_->keys[1].event, fw::kKeyReleased);
  EXPECT_EQ(phone_->devices.profile, 7);
  EXPECT_EQ(phone_->devices.battery, 90);
  EXPECT_EQ(phone_->devices.load, 0u) << "load stays within 0 to 100";
  EXPECT_FALSE(phone_->devices.clock_high);

  // A call rings with the melody on the card: the window starts the player with the path as it stands.
  play("0 click " + std::to_string(call.x + 2) + " " + std::to_string(call.y + 2) + "\n2 down F3\n3 up F3\n4 down F3\n5 up F3\n");
  run(8);
  EXPECT_EQ(phone_->devices.call, Devices::Call::none);
  const std::string log = log_text();
  EXPECT_NE(log.find("window key press 5\n"), std::string::npos) << log;
  EXPECT_NE(log.find("window set profile 7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("window set call ringing\n"), std::string::npos) << log;
  EXPECT_NE(log.find("start Tolvane 4:\\ring.mp3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("window set call active\n"), std::string::npos) << log;
  EXPECT_NE(log.find("window set call none\n"), std::string::npos) << log;
}

TEST_F(WindowOnX, TheLauncherStartsByKeyAndByClickAndTheTaskListFollows) {
  keep_log();
  run(4);
  // Tamsel, then Tolvane with the card's melody.
  const Rect& pane = window_->layout().launcher;
  play("1 down Ctrl+Return\n2 up Ctrl+Return\n3 down Ctrl+Down\n4 up Ctrl+Down\n5 down Ctrl+Keypad_Enter\n"
       "6 up Ctrl+Keypad_Enter\n7 click " + std::to_string(pane.x + 10) + " " + std::to_string(pane.y + 16 + 3) + "\n");
  run(12);
  const std::string log = log_text();
  EXPECT_NE(log.find("start Tamsel\n"), std::string::npos) << log;
  EXPECT_NE(log.find("start Tolvane 4:\\ring.mp3G\n"), std::string::npos) << log;
  ASSERT_EQ(phone_->tasks.all().size(), 3u);
  EXPECT_TRUE(screens_->keys.empty()) << "launcher keys are the window's own";
}

// An image written anew, as a build writes it: the old file replaced.
void rebuild(const std::string& path) {
  fs::copy_file(path, path + ".new");
  fs::rename(path + ".new", path);
}

TEST_F(WindowOnX, ARebuiltImageIsSaidAndOnCtrlLClosedAndStartedAgainWithItsArgument) {
  keep_log();
  phone_->start("Tamsel", std::nullopt);
  phone_->start("Tolvane", "4:\\ring.mp3G");  // the stand-in player, with the argument it must get again
  run(4);
  rebuild(root_ + "/elf/Tolvane.elf");
  run(2 * 216);  // two looks at the folder: the file has settled
  EXPECT_NE(log_text().find("window rebuilt Tolvane\n"), std::string::npos) << log_text();
  EXPECT_EQ(log_text().find("reload "), std::string::npos) << "nothing reloads before the key";
  EXPECT_EQ(log_text().find("window rebuilt Tamsel"), std::string::npos);

  log_.clear();
  play("1 down Ctrl+L\n2 up Ctrl+L\n");
  run(8);
  const std::string log = log_text();
  for (const char* line : {"reload Tolvane\n", "task- 2\n", "free Tolvane\n", "start Tolvane 4:\\ring.mp3G\n",
                           "task+ 3 "})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  EXPECT_LT(log.find("task- 2"), log.find("start Tolvane")) << "the old instance closes first";
  EXPECT_EQ(log.find("Tamsel"), std::string::npos) << "what was not rebuilt runs on";
  EXPECT_EQ(phone_->tasks.all().size(), 2u);
}

TEST_F(WindowOnX, WithReloadAtOnceARebuiltImageIsStartedAgainWithoutAKey) {
  keep_log();
  window_->reload_at_once(true);
  phone_->start("Tamsel", std::nullopt);
  run(4);
  rebuild(root_ + "/elf/Tamsel.elf");
  run(2 * 216);
  const std::string log = log_text();
  ASSERT_NE(log.find("window rebuilt Tamsel\n"), std::string::npos) << log;
  EXPECT_LT(log.find("window rebuilt Tamsel\n"), log.find("reload Tamsel\n")) << log;
  EXPECT_NE(log.find("task+ 2 "), std::string::npos) << log;
  // An image rebuilt while nothing of it runs is only offered anew by the launcher.
  log_.clear();
  rebuild(root_ + "/elf/Tolvane.elf");
  run(2 * 216);
  EXPECT_EQ(log_text().find("Tolvane"), std::string::npos) << log_text();
}

// A PNG as 0x00RRGGBB words.
std::vector<std::uint32_t> read_png(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_BGRA;
  pixels.resize(std::size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  for (auto& p : pixels) p &= 0xFFFFFF;
  width = int(image.width);
  height = int(image.height);
  return pixels;
}

TEST_F(WindowOnX, ThePictureKeySavesTheWholeWindow) {
  keep_log();
  play("2 down F12\n3 up F12\n");
  run(4);
  const std::string path = root_ + "/shots/window-" + std::to_string(phone_->scheduler.now() - 2) + ".png";
  int width = 0, height = 0;
  const auto pixels = read_png(path, width, height);
  ASSERT_FALSE(pixels.empty()) << path << "\n" << log_text();
  ASSERT_EQ(width, window_->canvas().width());
  ASSERT_EQ(height, window_->canvas().height());
  // The picture is the frame at the key, which differs from the one after only in the tick count.
  const Rect& d = window_->layout().display;
  for (int y = d.y; y < d.y + d.h; y += 7)
    for (int x = d.x; x < d.x + d.w; x += 5) ASSERT_EQ(pixels[std::size_t(y) * width + x], at(x, y)) << x << "," << y;
  EXPECT_NE(log_text().find("window shot"), std::string::npos);
}

TEST_F(WindowOnX, TheSettingsPanelSavesByKeysAndClicksAndTheRunningImageReadsTheFileAgain) {
  keep_log();
  fs::copy_file(std::string(TEST_ELF_DIR) + "/Kestrin.elf", root_ + "/elf/Kestrin.elf");
  phone_->start("Kestrin", std::nullopt);  // writes its defaults to the card, and asks for a clock every 64 ticks
  run(4);
  const std::string file = root_ + "/disk4/ZBin/etc/Kestrin.bcfg";
  const std::vector<std::uint8_t> defaults = settings::read_file(file);
  std::vector<std::uint8_t> want = defaults;
  settings::apply(want, settings::read_records(want), {{"Low akku (0 if off)", "10"}, {"Profile1/Mode", "26"}},
                  CodePage::cp1251);

  // Kestrin's lines: the welcome message, the level "Auto Mode Setup", "Low akku (0 if off)", ... and the first
  // profile's "Mode" on the ninth.
  const Rect& p = window_->layout().settings;
  auto line = [&](int index) {
    return std::to_string(p.x + 40) + " " + std::to_string(p.y + (index + 1) * Layout::kLine + 8) + "\n";
  };
  const int buttons_row = window_->layout().settings_rows() + Layout::kSettingsMessageRows + 1;
  const std::string save = std::to_string(p.x + 10) + " " + std::to_string(p.y + buttons_row * Layout::kLine + 8);
  // Ctrl+S lists the images with a file, Enter opens Kestrin's; "Low akku (0 if off)" is typed 101 and refused.
  play("1 down Ctrl+S\n2 up Ctrl+S\n3 down Return\n4 up Return\n5 down Down\n6 up Down\n7 down 1\n8 up 1\n"
       "9 down 0\n10 up 0\n11 down 1\n12 up 1\n13 down Return\n14 up Return\n");
  run(16);
  const SettingsPanel& panel = window_->settings_panel();
  ASSERT_TRUE(panel.is_open());
  EXPECT_TRUE(panel.message_is_fault());
  EXPECT_EQ(panel.message(), "\"Low akku (0 if off)\" takes 0 to 100, not \"101\"; nothing written");
  EXPECT_EQ(settings::read_file(file), defaults);
  EXPECT_EQ(log_text().find("settings "), std::string::npos) << log_text();

  // Backspace makes it 10; a click chooses the first profile's mode, a second makes it 26; a click saves.
  play("1 down Backspace\n2 up Backspace\n3 click " + line(8) + "5 click " + line(8) + "7 click " + save + "\n");
  run(12);
  EXPECT_FALSE(panel.message_is_fault()) << panel.message();
  EXPECT_EQ(settings::read_file(file), want);
  run(64);  // to Kestrin's next pass, which asks for the low clock (the window's phone has the high one)
  const std::string log = log_text();
  const auto saved =
      log.find(" settings \"4:\\ZBin\\etc\\Kestrin.bcfg\" \"Low akku (0 if off)\"=10 \"Profile1/Mode\"=\"26\"\n");
  ASSERT_NE(saved, std::string::npos) << log;
  EXPECT_NE(log.find(" popup 1 \"Kestrin config updated!\"", saved), std::string::npos) << log;
  EXPECT_NE(log.find(" clock low", saved), std::string::npos) << log;
  // What was typed into the panel went nowhere else.
  EXPECT_TRUE(screens_->keys.empty());

  play("1 down Ctrl+S\n2 up Ctrl+S\n");
  run(4);
  EXPECT_FALSE(panel.is_open());
}

TEST_F(WindowOnX, TheMelodyPlayersSamplesReachTheSoundCard) {
  // The dummy driver takes samples at the card's pace, so this one runs on the desk's clock; a busy desk may give
  // the card's thread its first turn late, so the phone plays on until the card took some or ten seconds passed.
  const std::vector<std::int16_t> tick_of_sound(8000 / 216 + 1, 1000);
  const double began = wall_seconds();
  while (window_->sound_played() <= 0.0 && wall_seconds() - began < 10.0) {
    for (int i = 0; i < 4; ++i) {
      phone_->run(1);
      phone_->audio_out(tick_of_sound.data(), tick_of_sound.size(), 8000);
    }
    seconds_ += 4.0 / 216;
    ASSERT_TRUE(window_->turn());
    SDL_Delay(15);
  }
  EXPECT_GT(window_->sound_played(), 0.0);
}

}  // namespace
}  // namespace phonesim::window
