// Tamsel: a task whose name is the current time and date, for the outside task manager's list.
#include "frame/resident.h"
#include "frame/services.h"

namespace {

constexpr int kMsgRefresh = 0;
constexpr fw::word kSubRefresh = 1;

fw::Timer mytmr;  // never started; the close stops it all the same

int maincsm_onmessage(void*, fw::Message* message);
void maincsm_oncreate(void*) {}
void maincsm_onclose(void*) { frame::close_daemon(mytmr); }

const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose);

void refresh_name() {
  fw::Date date;
  fw::Time time;
  fw::get_date_time(&date, &time);
  fw::wsprintf(const_cast<fw::WideText*>(&MAINCSM.name), "%i:%02i   %02i.%02i.%i", time.hour, time.minute, date.day,
               date.month, date.year);
}

int maincsm_onmessage(void*, fw::Message* message) {
  if (message->number == kMsgRefresh && message->submessage == kSubRefresh) refresh_name();
  return 1;
}

}  // namespace

FRAME_MAIN(const char*, const char*) {
  refresh_name();
  frame::register_task(MAINCSM, nullptr);
  return 0;
}
