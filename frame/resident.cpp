#include "frame/resident.h"

#include "frame/services.h"

extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace frame {

const int minus11[1] = {-11};
std::uint16_t maincsm_name_body[kNameCapacity + 1];

void UpdateCSMname(const fw::TaskDescriptor& descriptor, const char* name) {
  // The firmware writes only the body, which is the deliverable's own memory.
  fw::wsprintf(const_cast<fw::WideText*>(&descriptor.name), "%t", name);
}

int create_task_in_queue(const fw::TaskDescriptor& descriptor) {
  fw::word scratch[fw::kInstanceWords + 1] = {};
  auto* queue = reinterpret_cast<fw::word*>(fw::task_root()[fw::kRootQueueWord]);
  const fw::word saved = queue[fw::kQueueCurrentWord];
  queue[fw::kQueueCurrentWord] = queue[fw::kQueueFirstWord];
  const int id = fw::create_task(&descriptor, scratch, 0);
  queue[fw::kQueueCurrentWord] = saved;
  return id;
}

int register_task(const fw::TaskDescriptor& descriptor, const char* name) {
  if (name) UpdateCSMname(descriptor, name);
  fw::lock_sched();
  const int id = create_task_in_queue(descriptor);
  fw::unlock_sched();
  return id;
}

int strcmp_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca -= 0x20;
    if (cb >= 'a' && cb <= 'z') cb -= 0x20;
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

bool names_own_settings(const fw::Message* message, const char* own_path) {
  // A sender that names no file passes 0, which is no text to compare: reading it would stop the image.
  return message->number == kMsgSettingsChanged && message->data0 != 0 &&
         strcmp_nocase(own_path, reinterpret_cast<const char*>(message->data0)) == 0;
}

const void* elf_begin() { return __ehdr_start; }

}  // namespace frame
