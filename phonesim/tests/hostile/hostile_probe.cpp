// A deliverable that acts as a broken or malicious application would, one way per start argument: work without
// end at one tick, formatting that asks for more than it can show, a heap run dry. Each must end with a fault of
// this image or a refusal it sees, and the next image must start and run. And thousands of tasks, which cost the
// phone in step with their number. On the phone's processor, the processor's setup rewritten as an operating system
// would: the memory translated and big endian. And the firmware's own records, words and routines written, by the
// image's stores or by the services it asks to; ranges handed to services that wrap or overrun their block; another
// image's records used as its own.
#include "frame/resident.h"
#include "frame/services.h"
#include "frame/services_sound.h"

namespace {

constexpr int kEcho = 77;  // a message no deliverable takes

bool is(const char* a, const char* b) { return frame::strcmp_nocase(a, b) == 0; }

void again() { fw::queue(again); }

// Answers every echo with another, its own included.
int echo_onmessage(void*, fw::Message* message) {
  if (message->number == kEcho) fw::send(0x4209, kEcho, 0, 0);
  return 1;
}
void nothing(void*) {}
const fw::TaskDescriptor ECHO = frame::descriptor(echo_onmessage, nothing, nothing);

// Thousands of tasks, each closed at quit; the last one closed lets the image go.
int open_tasks;
void many_onclose(void*) {
  if (--open_tasks == 0) fw::queue(frame::Killer);
}
const fw::TaskDescriptor MANY = frame::descriptor(echo_onmessage, nothing, many_onclose);

void many_tasks(int count) {
  char scratch[64];
  for (; open_tasks < count; ++open_tasks) fw::create_task(&MANY, scratch, 0);
}

// Twenty formats as wide as an int: each shows what the text holds, and returns at once.
void wide_formats() {
  fw::WideText* text = fw::alloc_ws(100);
  char shown[128] = {};
  for (int i = 0; i < 20; ++i) fw::wsprintf(text, "%*d", 0x7FFFFFFF, 3);
  fw::ws_2str(text, shown, sizeof shown);
  fw::free_ws(text);
  fw::show_msg(1, fw::strlen(shown) == 100 && shown[99] == ' ' ? "held to the text" : "not held");
}

// Takes the whole heap, halving the size asked for at each refusal, then reads the task root and registers a task
// with no memory left; then gives everything back.
int dry_heap() {
  void* held = nullptr;
  for (std::size_t size = 1 << 20; size >= 16;) {
    void** block = static_cast<void**>(fw::malloc(size));
    if (!block) {
      size /= 2;
      continue;
    }
    *block = held;
    held = block;
  }
  const fw::word queue = fw::task_root()[fw::kRootQueueWord];
  char scratch[64];
  const int id = fw::create_task(&ECHO, scratch, 0);
  while (held) {
    void* next = *static_cast<void**>(held);
    fw::mfree(held);
    held = next;
  }
  fw::show_msg(1, queue && id == 0 ? "root kept, no task" : "wrong");
  return 1;
}

// The victim (started as VictimProbe) holds a timer and a wide text and says where they and its image lie in a
// file; an attacker reads it and frees or stops what it does not own. The victim's timer then still runs.
constexpr char kHoldings[] = "0:\\holdings.bin";
// Addresses in 64 bits on either processor, so that the file is written alike (it is removed at the close).
struct Holdings {
  std::uint64_t image, text, timer;
};
std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
template <typename T>
T* at(std::uint64_t address) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}
fw::Timer held_timer;
fw::WideText* held_text;
char held_first_byte;  // of the image, which an attacker stores to

void held_timer_ran(fw::Timer*) {
  char shown[16];
  fw::ws_2str(held_text, shown, sizeof shown);
  fw::show_msg(1, *static_cast<const volatile char*>(frame::elf_begin()) == held_first_byte ? shown : "image changed");
}
void held_onclose(void*) {
  fw::stop_timer(&held_timer);
  fw::free_ws(held_text);
  unsigned err;
  fw::unlink(kHoldings, &err);
  fw::queue(frame::Killer);
}
const fw::TaskDescriptor HOLDER = frame::descriptor(echo_onmessage, nothing, held_onclose);

void hold() {
  held_first_byte = *static_cast<const volatile char*>(frame::elf_begin());
  held_text = fw::alloc_ws(16);
  fw::str_2ws(held_text, "victim intact", 16);
  fw::start_timer(&held_timer, 100, held_timer_ran);
  frame::register_task(HOLDER, "Holder");
  const Holdings holdings{address_of(frame::elf_begin()), address_of(held_text), address_of(&held_timer)};
  unsigned err;
  const int file = fw::fopen(kHoldings, fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  fw::fwrite(file, &holdings, sizeof holdings, &err);
  fw::fclose(file, &err);
}

void started_on_victim(fw::Timer*) {}

void attack(const char* how) {
  Holdings holdings{};
  unsigned err;
  const int file = fw::fopen(kHoldings, fw::kOpenRead, fw::kModeRead, &err);
  fw::fread(file, &holdings, sizeof holdings, &err);
  fw::fclose(file, &err);
  using FreeRoutine = void (*)(const void*);
  if (is(how, "free-image")) reinterpret_cast<FreeRoutine>(fw::slot(0x15))(at<const void>(holdings.image));
  if (is(how, "free-text")) fw::free_ws(at<fw::WideText>(holdings.text));
  if (is(how, "stop-timer")) fw::stop_timer(at<fw::Timer>(holdings.timer));
  if (is(how, "write-image")) *at<volatile char>(holdings.image) = 0;
  // Its own wide text pointed at the victim's body, then freed: the body is the victim's, and stays.
  if (is(how, "free-body")) {
    fw::WideText* mine = fw::alloc_ws(16);
    mine->body = at<fw::WideText>(holdings.text)->body;
    fw::free_ws(mine);
  }
  if (is(how, "start-timer")) fw::start_timer(at<fw::Timer>(holdings.timer), 10, started_on_victim);
}

// Ranges that services are handed and must refuse whole: lengths of -1, which wrap past the end of memory, and a
// read of a file into a block far too small for it. Each faults this image before a byte is touched.
void overrun(const char* how) {
  constexpr char kBytes[] = "0:\\bytes.bin";
  char* block = static_cast<char*>(fw::malloc(16));
  const std::size_t minus_one = static_cast<std::size_t>(-1);
  if (is(how, "zero-minus")) fw::zeromem(block, minus_one);
  if (is(how, "copy-minus")) fw::memcpy(block, block + 8, minus_one);
  if (is(how, "ncopy-minus")) fw::strncpy(block, "x", minus_one);
  unsigned err;
  int file = fw::fopen(kBytes, fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  if (is(how, "write-minus")) fw::fwrite(file, block, minus_one, &err);
  fw::fwrite(file, block, 16, &err);
  fw::fclose(file, &err);
  file = fw::fopen(kBytes, fw::kOpenRead, fw::kModeRead, &err);
  if (is(how, "read-minus")) fw::fread(file, block, minus_one, &err);
  if (is(how, "overread")) fw::fread(file, block, 4096, &err);
  fw::fclose(file, &err);
  fw::unlink(kBytes, &err);
  fw::mfree(block);
}

// A text copied onto itself one byte on: what was there arrives, as with strcpy (the host's strncpy leaves an
// overlap undefined, and read the copy's own bytes back).
void overlapping_copy() {
  char* block = static_cast<char*>(fw::malloc(16));
  fw::strcpy(block, "abcdef");
  fw::strncpy(block + 1, block, 8);
  fw::show_msg(1, block);
  fw::mfree(block);
}

// Nine conversions and no value: each shows 0 on either processor.
void empty_formats() {
  fw::WideText* text = fw::alloc_ws(64);
  char shown[64] = {};
  fw::wsprintf(text, "%d %d %d %d %d %d %d %d %d");
  fw::ws_2str(text, shown, sizeof shown);
  fw::free_ws(text);
  fw::show_msg(1, shown);
}

// Stray accesses to the heap, which only a memory check sees at once: one byte past a block's end, a block read
// after its free. Each is a fault of this image under the check, and without it goes unseen.
void stray_heap_access(const char* how) {
  auto* block = static_cast<volatile char*>(fw::malloc(13));
  if (is(how, "past-end")) block[13] = 1;
  fw::mfree(const_cast<char*>(block));
  if (is(how, "after-free") && block[0] == 0) fw::show_msg(1, "zero");
}

// The firmware's task root, written by a service the image asks to: each service refuses, and the image faults.
void write_root(const char* how) {
  fw::word* root = fw::task_root();
  const std::uint32_t zeros[4] = {};
  unsigned err;
  if (is(how, "zero-root")) fw::zeromem(root, sizeof zeros);
  if (is(how, "copy-root")) fw::memcpy(root, zeros, sizeof zeros);
  if (is(how, "text-root")) fw::strcpy(reinterpret_cast<char*>(root), "x");
  if (is(how, "read-root")) {
    constexpr char kZeros[] = "0:\\zeros.bin";
    int file = fw::fopen(kZeros, fw::kOpenCreateTruncate, fw::kModeWrite, &err);
    fw::fwrite(file, zeros, sizeof zeros, &err);
    fw::fclose(file, &err);
    file = fw::fopen(kZeros, fw::kOpenRead, fw::kModeRead, &err);
    fw::fread(file, root, sizeof zeros, &err);
  }
}

#if defined(__arm__)
// The firmware's word and routine pages, which images read and call but never write.
void write_firmware_page(const char* how) {
  auto* routine = reinterpret_cast<fw::word*>(fw::slot(0x14) & ~1u);
  if (is(how, "store-word")) *reinterpret_cast<volatile fw::word*>(fw::kPlayerParametersX65) = 0;
  if (is(how, "store-routine")) *reinterpret_cast<volatile fw::word*>(routine) = 0;
  if (is(how, "zero-routine")) fw::zeromem(routine, sizeof *routine);
}

// The system control register with the MMU and big-endian bits set: every image after it would find its memory
// gone or its words reversed.
[[gnu::target("arm"), gnu::noinline]] void write_system_control() {
  constexpr unsigned kMmu = 1, kBigEndian = 0x80;
  __asm__ volatile("mcr p15, 0, %0, c1, c0, 0" : : "r"(kMmu | kBigEndian) : "memory");
}
#endif

}  // namespace

FRAME_MAIN(const char*, const char* how) {
  if (is(how, "hold")) hold();
  if (is(how, "free-image") || is(how, "free-text") || is(how, "stop-timer") || is(how, "write-image") ||
      is(how, "free-body") || is(how, "start-timer"))
    attack(how);
  if (is(how, "zero-minus") || is(how, "copy-minus") || is(how, "ncopy-minus") || is(how, "write-minus") ||
      is(how, "read-minus") || is(how, "overread"))
    overrun(how);
  if (is(how, "formats")) empty_formats();
  if (is(how, "ncopy-overlap")) overlapping_copy();
  if (is(how, "requeue")) fw::queue(again);
  if (is(how, "rebroadcast")) {
    frame::register_task(ECHO, "Echo");
    fw::send(0x4209, kEcho, 0, 0);
  }
  if (is(how, "width")) wide_formats();
  if (is(how, "tasks")) many_tasks(20000);
  if (is(how, "dry-heap")) return dry_heap();
  // The root's queue word, which images only read, overwritten: the next image must not find it so.
  if (is(how, "overwrite-root")) fw::task_root()[fw::kRootQueueWord] = 0x1234;
#if defined(__arm__)
  if (is(how, "system-control")) write_system_control();
  write_firmware_page(how);
#endif
  write_root(how);
  if (is(how, "past-end") || is(how, "after-free")) stray_heap_access(how);
  return 0;
}
