// Named firmware services shared by every deliverable. Screens and sound have their own headers beside this one
// (services_screens.h, services_sound.h); the devices of a single deliverable are in its own folder
// (cpu_governor/clock_services.h).
#pragma once

#include "frame/service_table.h"

namespace fw {

// Numbers the deliverables pass to the firmware unchanged.
constexpr std::uint32_t kBroadcastProcess = 0x4209;
constexpr unsigned kOpenRead = 0x8000;
constexpr unsigned kOpenReadWrite = 0x8002;
constexpr unsigned kOpenCreate = 0x302;
constexpr unsigned kOpenCreateTruncate = 0x8302;
constexpr unsigned kModeRead = 0x80;
constexpr unsigned kModeWrite = 0x180;
constexpr int kSeekSet = 0;
constexpr int kSeekEnd = 2;

/* memory */
inline void* malloc(std::size_t size) { return reinterpret_cast<void*>(call<0x14>(size)); }
inline void mfree(void* p) { call<0x15>(p); }
inline void zeromem(void* p, std::size_t n) { call<0x11D>(p, n); }
inline void memcpy(void* dst, const void* src, std::size_t n) { call<0x11E>(dst, src, n); }

/* files */
inline int fopen(const char* path, unsigned flags, unsigned mode, unsigned* err) {
  return static_cast<int>(call<0x0A>(path, flags, mode, err));
}
inline int fread(int handle, void* buffer, std::size_t count, unsigned* err) {
  return static_cast<int>(call<0x0B>(handle, buffer, count, err));
}
inline int fwrite(int handle, const void* buffer, std::size_t count, unsigned* err) {
  return static_cast<int>(call<0x0C>(handle, buffer, count, err));
}
inline void fclose(int handle, unsigned* err) { call<0x0D>(handle, err); }
inline int lseek(int handle, long offset, int origin, unsigned* err, unsigned* err2) {
  return static_cast<int>(call<0x0F>(handle, offset, origin, err, err2));
}
inline int mkdir(const char* path, unsigned* err) { return static_cast<int>(call<0x10>(path, err)); }
inline int isdir(const char* path, unsigned* err) { return static_cast<int>(call<0x91>(path, err)); }
// File size into *size; 0 on success, -1 when there is no such file.
inline int file_size(const char* path, std::uint32_t* size, unsigned* err) {
  return static_cast<int>(call<0x84>(path, size, err));
}
inline int unlink(const char* path, unsigned* err) { return static_cast<int>(call<0x16B>(path, err)); }
inline int find_first(DirEntry* entry, const char* mask, unsigned* err) {
  return static_cast<int>(call<0x6B>(entry, mask, err));
}
inline int find_next(DirEntry* entry, unsigned* err) { return static_cast<int>(call<0x6C>(entry, err)); }
inline void find_close(DirEntry* entry, unsigned* err) { call<0x6D>(entry, err); }

/* 8-bit texts */
inline char* strcpy(char* dst, const char* src) { return reinterpret_cast<char*>(call<0x1A>(dst, src)); }
inline std::size_t strlen(const char* s) { return call<0x1B>(s); }
inline char* strncpy(char* dst, const char* src, std::size_t n) {
  return reinterpret_cast<char*>(call<0x116>(dst, src, n));
}
inline const char* strchr(const char* s, int c) { return reinterpret_cast<const char*>(call<0x18>(s, c)); }

/* wide texts */
inline WideText* alloc_ws(std::size_t capacity) { return reinterpret_cast<WideText*>(call<0x125>(capacity)); }
inline void free_ws(WideText* ws) { call<0x129>(ws); }
// Formats into a wide text; "%t" takes an 8-bit text, "%w" a wide text, the rest as printf. The one service whose
// count of words the format decides: the table gives the two it always takes. The firmware cannot tell how many
// the call passed, so the words after the values are passed as zeros: a conversion without a value shows 0, not
// whatever a register held before.
template <typename... Args>
inline int wsprintf(WideText* ws, const char* format, Args... args) {
  static_assert(sizeof...(Args) <= 6, "a firmware service takes at most eight words");
  const word values[6] = {detail::to_word(args)...};
  return static_cast<int>(service(0x124, ws, format, values[0], values[1], values[2], values[3], values[4], values[5]));
}
inline void ws_2str(const WideText* ws, char* out, std::size_t max) { call<0xA3>(ws, out, max); }
inline void str_2ws(WideText* ws, const char* text, std::size_t max) { call<0x16C>(ws, text, max); }

/* timers */
// Phone time: the firmware's timers count 216 ticks a second.
constexpr long kTicksPerSecond = 216;
inline void start_timer(Timer* timer, long ticks, TimerProc procedure) { call<0x4D>(timer, ticks, procedure); }
inline void stop_timer(Timer* timer) { call<0x18C>(timer); }

/* tasks and messages */
inline void send(std::uint32_t process, int message, word submessage, word data) {
  call<0x100>(process, message, submessage, data);
}
inline int create_task(const TaskDescriptor* descriptor, void* scratch, int zero) {
  return static_cast<int>(call<0x107>(descriptor, scratch, zero));
}
inline void close_task(int id) { call<0x1FC>(id); }
inline void lock_sched() { call<0x146>(); }
inline void unlock_sched() { call<0x147>(); }
// The procedure runs later, from the firmware's idle process, with the two words after it.
inline void queue(void (*procedure)()) { call<0x171>(procedure, 0, 0); }
inline void queue(void (*procedure)(word, word), word a, word b) { call<0x171>(procedure, a, b); }
inline word* task_root() { return reinterpret_cast<word*>(slot(0x106)); }

/* pop-ups */
inline void show_msg(int kind, const char* text) { call<0x148>(kind, text); }
inline void msg_box(int kind, const char* text) { call<0x4E>(kind, text); }

/* date, time, profiles */
inline void get_date_time(Date* date, Time* time) { call<0xB4>(date, time); }
inline int get_profile() { return static_cast<int>(call<0xB6>()); }
inline void set_profile(int profile) { call<0xB7>(profile); }

}  // namespace fw
