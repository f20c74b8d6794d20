// Kestrin: every 64 ticks asks the firmware for the low or the high processor clock, by the mode chosen for the
// active sound profile: a fixed rate, "Auto" (battery level and status word) or "Smart" (processor load).
#include "cpu_governor/clock_services.h"
#include "frame/codepage.h"
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/settings_block.h"

namespace {

constexpr unsigned kProfiles = 8;
constexpr unsigned kModeChoices = 4;

struct ProfileGroup {
  cfg::Level begins;
  cfg::Choice<kModeChoices> mode;
  cfg::Level ends;
};

struct Settings {
  cfg::OnOff welcome;
  cfg::Level auto_begins;
  cfg::Number lowakku;
  cfg::Level auto_ends;
  cfg::Level smart_begins;
  cfg::Number hiusg;
  cfg::Number lousg;
  cfg::Level smart_ends;
  cfg::OnOff global;
  ProfileGroup profiles[kProfiles];
};

constexpr cfg::Header number_header(const cfg::Label& label) { return {cfg::kNumber, label, 0, 100}; }
constexpr cfg::Header on_off_header(const cfg::Label& label) { return {cfg::kOnOff, label, 0, 2}; }

constexpr ProfileGroup profile_group(const cfg::Label& label) {
  return {{cfg::level_begins(label)},
          {{cfg::kChoice, cp::field1251<32>("Mode"), 0, kModeChoices},
           0,
           {cp::field1251<32>("Auto"), cp::field1251<32>("26"), cp::field1251<32>("104"),
            cp::field1251<32>("Smart")}},
          {cfg::level_ends()}};
}

Settings settings = {
    {on_off_header(cp::field1251<32>("Show Welcome Message")), 1},
    {cfg::level_begins(cp::field1251<32>("Auto Mode Setup"))},
    {number_header(cp::field1251<32>("Low akku (0 if off)")), 0},
    {cfg::level_ends()},
    {cfg::level_begins(cp::field1251<32>("Smart Mode Setup"))},
    {number_header(cp::field1251<32>("High Usage of CPU (%)")), 80},
    {number_header(cp::field1251<32>("Low Usage of CPU (%)")), 20},
    {cfg::level_ends()},
    {on_off_header(cp::field1251<32>("Use prof1 settings for all profs")), 1},
    {profile_group(cp::field1251<32>("Profile1")), profile_group(cp::field1251<32>("Profile2")),
     profile_group(cp::field1251<32>("Profile3")), profile_group(cp::field1251<32>("Profile4")),
     profile_group(cp::field1251<32>("Profile5")), profile_group(cp::field1251<32>("Profile6")),
     profile_group(cp::field1251<32>("Profile7")), profile_group(cp::field1251<32>("Profile8"))},
};
static_assert(sizeof(Settings) == 2528, "the settings file holds exactly the block");

const std::uint32_t& Welcome = settings.welcome.value;
const std::uint32_t& lowakku = settings.lowakku.value;
const std::uint32_t& hiusg = settings.hiusg.value;
const std::uint32_t& lousg = settings.lousg.value;
const std::uint32_t& global = settings.global.value;
// Mode1 ... Mode8: the mode of the profile reported as 0 ... 7.
const std::uint32_t& mode_of_profile(unsigned profile) { return settings.profiles[profile].mode.value; }

const cfg::Store store{&settings, sizeof settings, "4:\\ZBin\\etc\\Kestrin.bcfg", "0:\\ZBin\\etc\\Kestrin.bcfg",
                       false, fw::kModeRead};

// One pass every 64 ticks: about 0.3 s of phone time.
constexpr long kPassTicks = 64;
// The clock value the firmware reports below the high rate: anything under 53 is the low one.
constexpr std::int32_t kLowClockCeiling = 53;
constexpr std::int32_t kHighClock = 104;

enum Mode : std::uint8_t { kAuto = 0, kLow = 1, kHigh = 2, kSmart = 3 };

fw::Timer mytmr;

void Check(fw::Timer*);
void next_pass() { fw::start_timer(&mytmr, kPassTicks, Check); }

void Auto() {
  if (lowakku != 0 && fw::battery_level() <= lowakku)
    fw::set_clock_low();
  else if (fw::status_word() == 1)
    fw::set_clock_low();
  else
    fw::set_clock_high();
  next_pass();
}

void set52() {
  fw::set_clock_low();
  next_pass();
}

void set208() {
  fw::set_clock_high();
  next_pass();
}

// Moves only when the load leaves the band between the thresholds, and only away from the rate in force; the
// high test comes first, so thresholds set the wrong way round never reach the low one for a load above hiusg.
void Smart() {
  const std::uint32_t load = fw::cpu_load();
  const std::int32_t clock = fw::cpu_clock();
  if (load > hiusg) {
    if (clock < kLowClockCeiling) fw::set_clock_high();
  } else if (load < lousg) {
    if (clock == kHighClock) fw::set_clock_low();
  }
  next_pass();
}

void Check(fw::Timer*) {
  unsigned profile = 0;
  // A profile number the eight settings do not cover follows the first profile, as `global` would.
  if (global == 0) {
    profile = static_cast<unsigned>(fw::get_profile());
    if (profile >= kProfiles) profile = 0;
  }
  // Only the low byte of a stored mode counts.
  switch (static_cast<std::uint8_t>(mode_of_profile(profile))) {
    case kAuto: return Auto();
    case kLow: return set52();
    case kHigh: return set208();
    case kSmart: return Smart();
    default: return;  // a damaged file's mode: the passes stop until the next start
  }
}

void ShowWelcome() {
  if (Welcome == 1) fw::show_msg(1, "Kestrin started!");
}

int maincsm_onmessage(void*, fw::Message* message) {
  if (frame::names_own_settings(message, cfg::successed_config_filename)) {
    fw::show_msg(1, "Kestrin config updated!");
    cfg::InitConfig(store);
  }
  return 1;
}

void maincsm_oncreate(void*) {}

// The clock keeps the rate the last pass set.
void maincsm_onclose(void*) { frame::close_daemon(mytmr); }

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

}  // namespace

FRAME_MAIN(const char*, const char*) {
  cfg::InitConfig(store);
  frame::register_task(MAINCSM, "Kestrin");
  ShowWelcome();
  Check(&mytmr);
  return 0;
}
