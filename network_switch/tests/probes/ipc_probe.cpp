// Stands in for the other programs on the phone that speak to Drennow through message 1010: sends one record,
// chosen by its argument, then shows the data word the receivers left in it and closes.
//   who    a request for Sorvald (in capitals) whose sender text is "Sorvald", but not any Drennow's own
//   other  the same request addressed to another name
//   zero   message 1010 with no record
//   echo   an echo request for Sorvald, which no program of the phone sends itself
#include "frame/decimal_text.h"
#include "frame/resident.h"
#include "frame/services.h"

namespace {

struct IpcRecord {
  const char* name_to;
  const char* name_from;
  fw::word data;
};

const char kSorvaldText[] = "Sorvald";
IpcRecord record;
int task_id;

void report() {
  char text[24] = "answer ";
  frame::put_decimal(text + 7, static_cast<std::int32_t>(record.data));
  fw::show_msg(1, text);
  fw::close_task(task_id);
}

int maincsm_onmessage(void*, fw::Message*) { return 1; }
void maincsm_oncreate(void*) {}
void maincsm_onclose(void*) { fw::queue(frame::Killer); }
const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

void send(fw::word submessage, IpcRecord* data) {
  fw::send(fw::kBroadcastProcess, frame::kMsgInterProcess, submessage, reinterpret_cast<fw::word>(data));
}

}  // namespace

FRAME_MAIN(const char*, const char* what) {
  task_id = frame::register_task(MAINCSM, "IpcProbe");
  const auto nobody = static_cast<fw::word>(-1);
  if (!what) what = "";
  if (frame::strcmp_nocase(what, "who") == 0) {
    record = {"SORVALD", kSorvaldText, nobody};
    send(2, &record);
  } else if (frame::strcmp_nocase(what, "other") == 0) {
    record = {"Orvex", kSorvaldText, nobody};
    send(2, &record);
  } else if (frame::strcmp_nocase(what, "zero") == 0) {
    record = {nullptr, nullptr, nobody};
    send(2, nullptr);
  } else if (frame::strcmp_nocase(what, "echo") == 0) {
    record = {"sorvald", "IpcProbe", nobody};
    send(1, &record);
  }
  fw::queue(report);
  return 0;
}
