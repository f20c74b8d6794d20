// Tolvane: rings an incoming call with an MP3 file. Started with the file's path, it streams the file through
// the melody player, blinks a light, may vibrate and switch the sound profile, and closes when the call is over
// or the stopping key is released, putting back what it changed.
#include "frame/codepage.h"
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/services_sound.h"
#include "ringtone_player/settings.h"
#include "ringtone_player/streaming.h"

namespace tolvane {

namespace {

constexpr auto kReloaded = cp::cp1251("Настройки Tolvane обновлены!");
constexpr auto kRefused = cp::cp1251("Ну и зачем ты меня запустил, умник?");

// The last character of the argument picks the mode: "3" ends the mp3 extension of a call's ringtone, "G" marks a
// file played without a call.
constexpr char kCallMode = '3';
constexpr char kStandaloneMode = 'G';

// The firmware's key events and numbers, signals and light levels, passed as they are.
constexpr int kKeyReleased = 404;
constexpr int kStopKey = 4;
constexpr int kHookClosed = 2;
constexpr int kVibraOn = 44;
constexpr int kVibraOff = 43;
constexpr int kLightLevel = 70;
constexpr int kAllLights = 3;

constexpr long kCallWatchTicks = 100;
constexpr long kBlinkTicks = 10;

int MAINCSM_ID;
std::uint8_t lol;  // 1 in call mode
std::uint8_t UserProfile;
bool profile_switched;
std::uint8_t CallWithLight;
fw::Timer light;
fw::Timer tm1;

void call_watch_timer(fw::Timer*);

int my_keyhook(int code, int event) {
  if (event != kKeyReleased || (lol && code != kStopKey)) return 0;
  fw::close_task(MAINCSM_ID);
  return kHookClosed;
}

void StartSlejka() {
  if (fw::call_in_progress() == 0) {
    CallWithLight = 0;
    fw::close_task(MAINCSM_ID);
    return;
  }
  fw::start_timer(&tm1, kCallWatchTicks, call_watch_timer);
}
void call_watch_timer(fw::Timer*) { StartSlejka(); }

bool blinking() { return LightOnV == kYes && CallWithLight == 1; }

// The light the blink turned on, as chosen then (-1: none yet). A reload may switch the blink off or choose another
// light while it is lit; the one lit is the one to turn off.
int blinking_light = -1;

void set_lights(int choice, int level) {
  if (choice == kAllLights) {
    for (int device = 0; device < kAllLights; ++device) fw::set_light(device, level);
  } else {
    fw::set_light(choice, level);
  }
}

void LightOff(fw::Timer*);
void LightOn(fw::Timer*) {
  if (!blinking()) return;
  blinking_light = static_cast<int>(lighting);
  set_lights(blinking_light, kLightLevel);
  fw::start_timer(&light, kBlinkTicks, LightOff);
}
void LightOff(fw::Timer*) {
  set_lights(blinking_light, 0);
  if (!blinking()) return;
  fw::start_timer(&light, kBlinkTicks, LightOn);
}

void queued_light_on() { LightOn(&light); }

constexpr void (*ElfKiller)() = frame::Killer;

int maincsm_onmessage(void*, fw::Message* message) {
  // The same comparison as strcmp_nocase: only "a" to "z" fold.
  if (frame::names_own_settings(message, cfg::successed_config_filename)) {
    fw::show_msg(1, kReloaded.data());
    cfg::InitConfig(store);
  }
  return 1;
}

void maincsm_oncreate(void*) {}

void maincsm_onclose(void*) {
  MAINCSM_ID = 0;
  fw::remove_keyhook(my_keyhook);
  if (VibraOnV == kYes) fw::vibra_signal(kVibraOff);
  fw::stop_timer(&timer);
  fw::stop_timer(&light);
  fw::stop_timer(&tm1);
  // A blink stopped half-way would leave the light on after the call.
  if (blinking_light >= 0) set_lights(blinking_light, 0);
  Playing = 0;
  MP3EOF = 0;
  FreeMp3();
  control_word() = 0;
  FreeStreamBuffers();
  if (profile_switched) fw::set_profile(UserProfile);
  fw::queue(ElfKiller);
}

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose, 1);

}  // namespace

}  // namespace tolvane

FRAME_MAIN(const char*, const char* argument) {
  using namespace tolvane;
  cfg::InitConfig(store);
  // A path that does not fit `filename`, or none at all, is refused like one of the wrong kind.
  const std::size_t length = argument ? fw::strlen(argument) : 0;
  const char last = length ? argument[length - 1] : 0;
  if ((last != kCallMode && last != kStandaloneMode) || length >= sizeof filename) {
    fw::show_msg(1, kRefused.data());
    return 1;
  }
  fw::lock_sched();
  frame::UpdateCSMname(MAINCSM, "Tolvane");
  MAINCSM_ID = frame::create_task_in_queue(MAINCSM);
  lol = last == kStandaloneMode ? 0 : 1;
  fw::add_keyhook(my_keyhook);
  fw::unlock_sched();
  fw::strcpy(filename, argument);
  if (ChangeProf == kYes) {
    UserProfile = static_cast<std::uint8_t>(fw::get_profile());
    fw::set_profile(static_cast<std::uint8_t>(SilentProfile - 1));
    profile_switched = true;
  }
  WaveParameters = reinterpret_cast<fw::word*>(fw::read_firmware_word(x75 == 0 ? fw::kPlayerParametersX65 : fw::kPlayerParametersC75));
  AllocateStreamBuffers();
  if (!lol) filename[length - 1] = 0;
  fw::queue(PlayCurrent);
  if (lol) fw::queue(StartSlejka);
  CallWithLight = 1;
  fw::queue(queued_light_on);
  if (VibraOnV == kYes) fw::vibra_signal(kVibraOn);
  return 0;
}
