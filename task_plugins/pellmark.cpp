// Pellmark: sends the refresh broadcast (message 1009, submessage 1) every TIMER_INTERVAL ticks for the outside
// task manager's plug-ins.
#include "frame/codepage.h"
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/settings_block.h"

namespace {

struct Settings {
  cfg::Choice<2> hello;
  cfg::Number interval;
};

// The labels are Czech, in code page 1250, as the outside settings editor shows them.
Settings settings = {
    {{cfg::kChoice, cp::field1250<32>("Povolit uvítací zpr."), 0, 2},
     1,
     {cp::field1250<32>("Ne"), cp::field1250<32>("Ano")}},
    {{cfg::kNumber, cp::field1250<32>("Obnov. interval "), 100, 0xFFFFFFFF}, 1000},
};
static_assert(sizeof(Settings) == 160);

const std::uint32_t& ENA_HELLO_MSG = settings.hello.value;
const std::uint32_t& TIMER_INTERVAL = settings.interval.value;

const cfg::Store store{&settings, sizeof settings, "4:\\ZBin\\etc\\Pellmark.bcfg", "0:\\ZBin\\etc\\Pellmark.bcfg",
                       true, fw::kModeRead};

constexpr auto kReloaded = cp::cp1251("Pellmark upraven!       ");
constexpr auto kInstalled = cp::cp1251("Pellmark установлен!");
// The broadcast's data: a readable text that names no settings file, so no receiver takes it for its own.
const char kRefreshData[] = "::refresh";

fw::Timer mytmr;

void TimerProc(fw::Timer*) {
  fw::send(fw::kBroadcastProcess, frame::kMsgSettingsChanged, 1, reinterpret_cast<fw::word>(kRefreshData));
  fw::start_timer(&mytmr, TIMER_INTERVAL, TimerProc);
}

int maincsm_onmessage(void*, fw::Message* message) {
  if (frame::names_own_settings(message, cfg::successed_config_filename)) {
    fw::show_msg(1, kReloaded.data());
    cfg::InitConfig(store);
  }
  return 1;
}

void maincsm_oncreate(void*) { fw::start_timer(&mytmr, TIMER_INTERVAL, TimerProc); }

void maincsm_onclose(void*) { frame::close_daemon(mytmr); }

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

}  // namespace

FRAME_MAIN(const char*, const char*) {
  cfg::InitConfig(store);
  frame::register_task(MAINCSM, "Pellmark");
  if (ENA_HELLO_MSG != 0) fw::show_msg(1, kInstalled.data());
  return 0;
}
