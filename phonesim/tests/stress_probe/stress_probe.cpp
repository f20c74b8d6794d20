// An image that calls firmware services without end, one group of them per start argument, so that the phone's time
// limit finds it now in its own code, now inside the firmware's: in the allocator, a file, a wide text, a timer's
// records, a log line being written. Each start must end in a fault of this image, and the phone must run on.
#include "frame/resident.h"
#include "frame/services.h"

namespace {

bool is(const char* a, const char* b) { return frame::strcmp_nocase(a, b) == 0; }

// The image's own work, which the compiler may not take out of the loop.
volatile int spins;
void spin() { spins = spins + 1; }

void allocate() { fw::mfree(fw::malloc(48)); }

// The routines an image calls itself, as the frame's Killer calls the free routine.
void allocate_by_routine() {
  using Allocate = void* (*)(std::size_t);
  using Free = void (*)(void*);
  reinterpret_cast<Free>(fw::slot(0x15))(reinterpret_cast<Allocate>(fw::slot(0x14))(48));
}

void wide_text() {
  fw::WideText* text = fw::alloc_ws(40);
  fw::wsprintf(text, "%d %t %x", 7, "seven", 7);
  char shown[40];
  fw::ws_2str(text, shown, sizeof shown - 1);
  fw::str_2ws(text, shown, 39);
  fw::free_ws(text);
}

void texts() {
  char buffer[32];
  fw::strcpy(buffer, "again and again");
  fw::strncpy(buffer, "again", fw::strlen(buffer));
  fw::zeromem(buffer, sizeof buffer);
  fw::memcpy(buffer, "again", 6);
}

// Each close of the written file is a log line.
void write_file() {
  unsigned err = 0;
  const int handle = fw::fopen("0:\\stress.txt", fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  fw::fwrite(handle, "again", 5, &err);
  fw::fclose(handle, &err);
  fw::unlink("0:\\stress.txt", &err);
}

void look_at_folders() {
  unsigned err = 0;
  fw::DirEntry entry;
  if (fw::find_first(&entry, "0:\\*", &err)) fw::find_next(&entry, &err);
  fw::find_close(&entry, &err);
  std::uint32_t size = 0;
  fw::file_size("0:\\ZBin", &size, &err);
  fw::isdir("0:\\ZBin", &err);
}

fw::Timer timer;
void timer_procedure(fw::Timer*) {}
void start_and_stop_timer() {
  fw::start_timer(&timer, 1000, timer_procedure);
  fw::stop_timer(&timer);
}

// A log line each.
void popup() { fw::show_msg(1, "again"); }

void clock_and_profile() {
  fw::Date date;
  fw::Time time;
  fw::get_date_time(&date, &time);
  fw::get_profile();
  fw::task_root();
}

struct Group {
  const char* name;
  void (*once)();
};
constexpr Group kGroups[] = {
    {"spin", spin},
    {"allocate", allocate},
    {"routines", allocate_by_routine},
    {"wide_text", wide_text},
    {"texts", texts},
    {"write_file", write_file},
    {"folders", look_at_folders},
    {"timer", start_and_stop_timer},
    {"popup", popup},
    {"clock", clock_and_profile},
};

}  // namespace

FRAME_MAIN(const char*, const char* how) {
  for (const Group& group : kGroups)
    if (is(how, group.name))
      for (;;) group.once();
  return 1;
}
