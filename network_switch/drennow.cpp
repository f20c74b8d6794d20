// Drennow: keeps the phone's network off while its first instance runs, by entering the firmware at the addresses
// the user wrote into its settings. Instances find each other through message 1010 under the name Sorvald; a
// second start closes itself.
#include "frame/codepage.h"
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/settings_block.h"
#include "network_switch/entry_text.h"

namespace {

constexpr std::size_t kEntryChars = 8;

struct Settings {
  cfg::Text<kEntryChars> entry_off;
  cfg::Text<kEntryChars> entry_on;
};

Settings settings = {
    {{cfg::kText, cp::field1251<32>("Drennow entry"), 0, kEntryChars}, {}},
    {{cfg::kText, cp::field1251<32>("Drennel entry"), 0, kEntryChars}, {}},
};
static_assert(sizeof(Settings) == 112, "the settings file holds exactly the block");

const char* const EntryOff = settings.entry_off.value.data();
const char* const EntryOn = settings.entry_on.value.data();

const cfg::Store store{&settings, sizeof settings, "4:\\ZBin\\etc\\Drennow.bcfg", "0:\\ZBin\\etc\\Drennow.bcfg",
                       true, fw::kModeRead};

constexpr auto kReloaded = cp::cp1251("Drennow config updated!");
constexpr auto kAlreadyRunning = cp::cp1251("Drennow уже запущен!");
constexpr auto kFillIn = cp::cp1251("Заполни конфиг и перезапусти эльф!");

// The inter-process record every message 1010 carries; receivers read it and may write its data word in place.
struct IpcRecord {
  const char* name_to;
  const char* name_from;
  fw::word data;
};
constexpr fw::word kSubEcho = 1;
constexpr fw::word kSubWhoRuns = 2;
// The data word of a request that no running instance has answered.
constexpr std::int32_t kNobody = -1;
// One second of phone time between echoes.
constexpr long kEchoTicks = fw::kTicksPerSecond;

// Each instance's own copy: its address, not its text, tells an instance its own request.
const char ipc_my_name[32] = "Sorvald";
IpcRecord gipc;
int maincsm_id;
int off;
fw::Timer mytmr;

// Enters the firmware at `address` with no arguments, ignoring its result; the lowest bit of an entry address
// chooses the instruction set, as a branch with exchange does.
void run_address(std::uint32_t address) { fw::enter_address(address); }

// Enters the firmware at the address the text spells; 1 when it did.
int start(const char* text) {
  const std::uint32_t address = drennow::entry_address(text);
  if (address == 0) return 0;
  run_address(address);
  return 1;
}

void send_own_record(fw::word submessage) {
  fw::send(fw::kBroadcastProcess, frame::kMsgInterProcess, submessage, reinterpret_cast<fw::word>(&gipc));
}

void TimerProc(fw::Timer*) { send_own_record(kSubEcho); }

// Runs after every instance has seen this one's request, so an answer would be in the record by now.
void CheckDoubleRun() {
  if (static_cast<std::int32_t>(gipc.data) != kNobody) {
    fw::lock_sched();
    fw::close_task(maincsm_id);
    fw::show_msg(1, kAlreadyRunning.data());
    fw::unlock_sched();
    return;
  }
  if (EntryOff[0] == 0) {
    fw::show_msg(2, kFillIn.data());
    return;
  }
  if (start(EntryOff) == 1) off = 1;
}

void on_ipc(const fw::Message* message) {
  if (message->data0 == 0) return;
  auto* record = reinterpret_cast<IpcRecord*>(message->data0);
  if (frame::strcmp_nocase(record->name_to, ipc_my_name) != 0) return;
  if (message->submessage == kSubEcho) {
    fw::start_timer(&mytmr, kEchoTicks, TimerProc);
  } else if (message->submessage == kSubWhoRuns) {
    if (record->name_from != ipc_my_name)
      record->data = static_cast<fw::word>(maincsm_id);
    else
      fw::queue(CheckDoubleRun);
  }
}

int maincsm_onmessage(void*, fw::Message* message) {
  if (frame::names_own_settings(message, cfg::successed_config_filename)) {
    cfg::InitConfig(store);
    fw::show_msg(1, kReloaded.data());
  } else if (message->number == frame::kMsgInterProcess) {
    on_ipc(message);
  }
  return 1;
}

void maincsm_oncreate(void*) {
  gipc = {ipc_my_name, ipc_my_name, static_cast<fw::word>(kNobody)};
  send_own_record(kSubWhoRuns);
}

// The echo timer is stopped before anything else, so that it never fires into a freed image.
void maincsm_onclose(void*) {
  fw::stop_timer(&mytmr);
  if (EntryOn[0] != 0 && off == 1) start(EntryOn);
  fw::queue(frame::Killer);
}

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

}  // namespace

FRAME_MAIN(const char*, const char*) {
  cfg::InitConfig(store);
  maincsm_id = frame::register_task(MAINCSM, "Drennow");
  return 0;
}
