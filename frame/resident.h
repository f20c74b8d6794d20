// The resident frame every deliverable carries: its task descriptor and name record, task creation, the common
// reload on message 1009, and the last procedure that frees the image.
#pragma once

#include <cstdint>

#include "frame/firmware.h"
#include "frame/services.h"

namespace frame {

constexpr int kMsgSettingsChanged = 1009;
constexpr int kMsgInterProcess = 1010;
constexpr std::uint16_t kNameCapacity = 139;

// The firmware's state list for every task of this system.
extern const int minus11[1];
// The body of the task's name record: 140 units, unit 0 the length.
extern std::uint16_t maincsm_name_body[kNameCapacity + 1];

// A descriptor for the deliverable's handlers, with `extra_words` of the deliverable's own after the firmware's part.
constexpr fw::TaskDescriptor descriptor(int (*onmessage)(void*, fw::Message*), void (*oncreate)(void*),
                                        void (*onclose)(void*), unsigned extra_words = 0) {
  return {onmessage,
          oncreate,
          onclose,
          (fw::kInstanceWords + extra_words) * sizeof(fw::word),
          1,
          minus11,
          {maincsm_name_body, fw::kNameMarker1, fw::kNameMarker2, 0, kNameCapacity, 0}};
}

// Formats the task name into the descriptor's name record.
void UpdateCSMname(const fw::TaskDescriptor& descriptor, const char* name);

// Creates the task with the current task of the queue standing in for the first one while it is created; the
// caller holds the scheduler lock. Returns the task id.
int create_task_in_queue(const fw::TaskDescriptor& descriptor);

// Names the task (unless `name` is null: the name record is filled already) and creates it under the scheduler
// lock, in the order of the daemons' start. Returns the task id.
int register_task(const fw::TaskDescriptor& descriptor, const char* name);

// Folds "a" to "z" down to capitals, nothing else; 0 when equal.
int strcmp_nocase(const char* a, const char* b);

// The settings-changed message names `own_path` (compared as strcmp_nocase does); one whose data is 0 names no
// file.
bool names_own_settings(const fw::Message* message, const char* own_path);

// The image's first byte.
const void* elf_begin();

// The last procedure: hands the image to the firmware's free routine, with no frame of its own, so that the free
// routine returns straight to the firmware and no code of the image runs after the free. Queue it; never call it
// from a handler. On the phone both are written in assembly (release_image_arm.S), since a compiler keeps no
// promise about frames.
extern "C" void Killer();
// The same, running `work` (a procedure of the image, given as a word) first: for a deliverable whose last procedure
// saves and frees its data before the image goes. Queue it with the work as first word: fw::queue(KillerAfter,
// fw::code(work), 0).
extern "C" void KillerAfter(fw::word work, fw::word unused);

// The whole close of a daemon whose only holding is one timer: stop it, then queue Killer.
inline void close_daemon(fw::Timer& timer) {
  fw::stop_timer(&timer);
  fw::queue(Killer);
}

// Writes -3 into the instance's state word, which closes the task.
inline void close_instance(void* instance) {
  static_cast<fw::word*>(instance)[fw::kInstanceStateWord] = static_cast<fw::word>(fw::kStateClose);
}

}  // namespace frame

// The loader's entry; the only symbol an image exports.
#define FRAME_MAIN extern "C" __attribute__((visibility("default"))) int main
