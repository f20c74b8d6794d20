// @NAME@: a resident application. While its task runs it shows its greeting at the interval its settings give,
// reads its settings again when the settings editor has saved them, and closes on the key its settings name.
#include "frame/codepage.h"
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/services_screens.h"
#include "frame/services_sound.h"
#include "frame/settings_block.h"

namespace {

// The settings block: its records, with their defaults, are what the settings file "\ZBin\etc\@NAME@.bcfg" holds
// byte for byte, and what the settings editor shows (labels, limits, choice names).
struct Settings {
  cfg::Level greeting_begins;
  cfg::OnOff greet;
  cfg::Number interval;
  cfg::Text<23> text;
  cfg::Level greeting_ends;
  cfg::Choice<2> close_key;
};

constexpr unsigned kSecond = fw::kTicksPerSecond;
enum CloseKey : std::uint32_t { kRedKey = 0, kRightSoftKey = 1 };

Settings settings = {
    {cfg::level_begins(cp::field1251<32>("Greeting"))},
    {{cfg::kOnOff, cp::field1251<32>("Greet"), 0, 2}, 1},
    {{cfg::kNumber, cp::field1251<32>("Interval (ticks)"), kSecond / 4, 60 * kSecond}, kSecond},
    {{cfg::kText, cp::field1251<32>("Text"), 0, 23}, cp::field1251<24>("Hello!")},
    {cfg::level_ends()},
    {{cfg::kChoice, cp::field1251<32>("Close key"), 0, 2},
     kRedKey,
     {cp::field1251<32>("Red key"), cp::field1251<32>("Right soft key")}},
};

const cfg::Store store{&settings, sizeof settings, "4:\\ZBin\\etc\\@NAME@.bcfg", "0:\\ZBin\\etc\\@NAME@.bcfg", true,
                       fw::kModeRead};

int task_id;
fw::Timer greeting;

void greet(fw::Timer*) {
  if (settings.greet.value == 1) fw::show_msg(1, settings.text.value.data());
  fw::start_timer(&greeting, long(settings.interval.value), greet);
}

// Sees every key before the screens do. Any answer but 0 keeps the key from going further.
int on_key(int code, int event) {
  const int close_code = settings.close_key.value == kRightSoftKey ? fw::kKeyRightSoft : fw::kKeyRed;
  if (code != close_code || event != fw::kKeyReleased) return 0;
  fw::close_task(task_id);
  return 1;
}

int maincsm_onmessage(void*, fw::Message* message) {
  if (frame::names_own_settings(message, cfg::successed_config_filename)) {
    fw::show_msg(1, "@NAME@: settings read again");
    cfg::InitConfig(store);
    // A new interval counts from now.
    fw::stop_timer(&greeting);
    fw::start_timer(&greeting, long(settings.interval.value), greet);
  }
  return 1;
}

void maincsm_oncreate(void*) { fw::start_timer(&greeting, long(settings.interval.value), greet); }

// Everything the task holds is let go here; the queued last procedure then frees the image.
void maincsm_onclose(void*) {
  fw::remove_keyhook(on_key);
  frame::close_daemon(greeting);
}

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

}  // namespace

FRAME_MAIN(const char*, const char*) {
  cfg::InitConfig(store);
  task_id = frame::register_task(MAINCSM, "@NAME@");
  fw::add_keyhook(on_key);
  return 0;
}
