// The emulated phone: firmware, loader and devices behind the service door. Frontends (the script runner, the
// window, the tests) drive it through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/device_words.h"
#include "frame/firmware.h"
#include "phonesim/core/disks.h"
#include "phonesim/core/fault.h"
#include "phonesim/core/deliverable_heap.h"
#include "phonesim/core/images.h"
#include "phonesim/core/log.h"
#include "phonesim/core/memory.h"
#include "phonesim/core/processor.h"
#include "phonesim/core/scheduler.h"
#include "phonesim/core/tasks.h"

namespace phonesim {

using fw::word;
class Phone;
class Trace;

// A record's field that holds an address (a pointer on the desk, a 32-bit word on the phone), as a word.
template <typename T>
constexpr word address_field(T field) {
  return fw::detail::to_word(field);
}
// An address as such a field holds it.
template <typename T>
T as_field(word address) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(address);
  } else {
    return static_cast<T>(address);
  }
}


// The arguments of one service call, read with the checks a firmware would wish it made.
class Args {
 public:
  Args(Phone& phone, unsigned number, const word* words, unsigned count)
      : phone_(phone), number_(number), words_(words), count_(count) {}
  word operator[](unsigned i) const { return i < count_ ? words_[i] : 0; }
  std::int32_t i32(unsigned i) const { return static_cast<std::int32_t>((*this)[i]); }
  std::uint32_t u32(unsigned i) const { return static_cast<std::uint32_t>((*this)[i]); }
  unsigned number() const { return number_; }
  // A zero-terminated 8-bit text the service reads; a bad address is a fault.
  const char* text(unsigned i) const;
  // `size` bytes the service reads; a bad address is a fault.
  template <typename T = void>
  T* ptr(unsigned i, std::size_t size = sizeof(T)) const {
    return static_cast<T*>(checked((*this)[i], size, alignment<T>()));
  }
  // Like ptr, but an argument of 0 gives null rather than a fault.
  template <typename T = void>
  T* ptr_or_null(unsigned i, std::size_t size = sizeof(T)) const {
    return (*this)[i] ? ptr<T>(i, size) : nullptr;
  }
  // `size` bytes the service writes for the caller; a bad address, or memory the firmware keeps for itself (its
  // records, words and routines), is a fault.
  template <typename T = void>
  T* out(unsigned i, std::size_t size = sizeof(T)) const {
    return static_cast<T*>(checked_for_write((*this)[i], size, alignment<T>()));
  }
  template <typename T = void>
  T* out_or_null(unsigned i, std::size_t size = sizeof(T)) const {
    return (*this)[i] ? out<T>(i, size) : nullptr;
  }
  // The address of code of the calling image.
  word code(unsigned i) const;

 private:
  template <typename T>
  static constexpr std::size_t alignment() {
    if constexpr (std::is_void_v<T>) {
      return 1;
    } else {
      return alignof(T);
    }
  }
  void* checked(word address, std::size_t size, std::size_t alignment) const;
  void* checked_for_write(word address, std::size_t size, std::size_t alignment) const;
  Phone& phone_;
  unsigned number_;
  const word* words_;
  unsigned count_;
};

using Service = std::function<word(Phone&, const Args&)>;
// Whether a service may run code of an image before it answers (a task's create handler, a screen's handlers). The
// ARM processor answers every other service without leaving its emulator, and stops it only for these, since image
// code needs a start of the emulator of its own.
enum class RunsImageCode : bool { no, yes };

// The firmware's user interface, supplied by the screens module (absent: no screen is ever open).
class Screens {
 public:
  virtual ~Screens() = default;
  // A key event that no hook consumed.
  virtual void key(int event, int code) = 0;
  // Characters typed into the focused input line.
  virtual void type(const std::u16string& text) = 0;
  virtual void dump(Log& log) = 0;
  virtual bool shot(const std::string& png_path) = 0;
  virtual void image_gone(Image* image) = 0;
  // A pop-up message (UTF-8) to show over the screen.
  virtual void popup(int kind, const std::string& text) = 0;
  // The display as it is now: width x height pixels, 0x00RRGGBB, rows top to bottom.
  struct Frame {
    int width;
    int height;
    const std::uint32_t* pixels;
  };
  virtual Frame frame() = 0;
};

// What the phone's devices show; the log and the window read it.
struct Devices {
  int profile = 0;
  fw::BatteryLevel battery = 100;
  fw::StatusWord status = 0;
  std::uint32_t load = 0;
  bool clock_high = true;
  enum class Call { none, ringing, active } call = Call::none;
  std::string family = "x65";
};

class Phone {
 public:
  struct Options {
    std::string disk0;  // empty: a fresh temporary folder
    std::optional<std::string> disk4;
    std::string family = "x65";
    std::string elf_dir = "build/elf";
    std::vector<std::string> more_elf_dirs;  // searched after elf_dir, in order
    std::string wav_path;
    bool trace = false;  // log every service call
    // The processor the images run on; the program that puts the phone together chooses it.
    MakeProcessor processor = make_desk_processor;
  };

  explicit Phone(const Options& options);
  ~Phone();
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

  // The phone made last: the one the door of the desk's images reaches.
  static Phone& current();

  // ---- for frontends
 private:
  // First of all: the heap and the loader place their blocks in its memory.
  std::unique_ptr<Processor> processor_;

 public:
  Scheduler scheduler;
  Log log;
  Devices devices;
  // Before the heap, which goes first: its blocks are released through checks that ask the images.
  Images images;
  DeliverableHeap heap;
  Disks disks;
  Tasks tasks;

  // Places NAME.elf and calls its main with `argument`; false if the image could not be placed.
  bool start(const std::string& name, const std::optional<std::string>& argument);
  void run(std::uint64_t ticks, const std::function<bool()>& stop = nullptr) { scheduler.advance(ticks, stop); }
  void key(int event, int code);
  void type(const std::u16string& text);
  // A broadcast from outside; `text` (UTF-8) is converted to the phone's code page and its address passed.
  void send_from_outside(int message, word submessage, word number, const std::optional<std::string>& text);
  void set_date(std::int64_t unix_seconds);
  std::int64_t phone_seconds() const;
  void declare_entry(std::uint32_t address, const std::string& text, const std::string& name);
  // Closes every task and runs until every image is freed; images still held then are freed by force.
  void quit();
  bool faulted() const { return faulted_; }

  void set_screens(std::unique_ptr<Screens> screens) { screens_ = std::move(screens); }
  Screens* screens() { return screens_.get(); }
  const Options& options() const { return options_; }
  // The first folder that holds NAME.elf (the first of all when none does, for the fault's message).
  const std::string& folder_of_image(const std::string& name) const;

  // ---- for services
  Processor& processor() { return *processor_; }
  // Calls `read.template operator()<L>()` with the layout of the deliverables' records, as the processor holds
  // them: fw::Phone32 or fw::Native. Code that reads a record is written once, over L.
  template <typename F>
  decltype(auto) in_layout(F&& read) {
    if (phone_words_) return read.template operator()<fw::Phone32>();
    return read.template operator()<fw::Native>();
  }
  // The size of a record in the deliverables' layout.
  template <template <typename> class Record>
  std::size_t record_size() {
    return phone_words_ ? sizeof(Record<fw::Phone32>) : sizeof(Record<fw::Native>);
  }
  Memory& memory() { return processor_->memory(); }
  // The address a deliverable sees for memory the firmware holds (a record it hands to a handler); 0 for null.
  word address_of(const void* host);
  void add_service(unsigned number, Service service, RunsImageCode runs = RunsImageCode::no);
  bool runs_image_code(unsigned number) const { return running_image_code_.count(number) != 0; }
  void add_slot(unsigned n, std::function<word()> value);
  word door(unsigned number, const word* args, unsigned count);
  // The door as image code at `site` calls it: `site` is where the call returns to, for what the service records
  // of its caller (where a leaked block was allocated).
  word door_from(word site, unsigned number, const word* args, unsigned count);
  // Where the image code's call of the service being answered was made, innermost first (Processor::callers);
  // empty for a call of the phone's own.
  std::vector<word> call_sites();
  // The firmware word a deliverable reads through slot `n` of the door; the firmware's own reads come here.
  word slot(unsigned n);
  // Stops the calling deliverable: throws.
  [[noreturn]] void fail(const std::string& what);
  // The image whose code is running (null: the phone's own work).
  Image* caller() const { return stack_.empty() ? nullptr : stack_.back(); }
  // Runs deliverable code of `image`, containing its faults; code of a freed or stopped image never runs.
  void run_image_code(Image* image, const std::function<void()>& code);
  // Real seconds a debugger has held the processor since the start: a clock that follows real time leaves them out.
  double held_seconds = 0;
  // Key hooks (0x12B), called with the key's code and event: they see key events before the screens.
  std::vector<std::pair<Image*, word>> key_hooks;
  // What the melody player plays, as it plays it (16-bit mono samples at `rate`): the window's sound output.
  std::function<void(const std::int16_t* samples, std::size_t count, int rate)> audio_out;
  // Called before deliverable code runs, for the firmware's words that deliverables read in place.
  std::vector<std::function<void()>> before_image_code;
  // Called when an image is gone, for the devices that hold its addresses.
  std::vector<std::function<void(Image*)>> on_image_gone;
  // Whether the bytes lie in memory the firmware has handed out and not taken back: a placed image, a block a
  // deliverable allocated, or a record of the firmware's own (message records, wide texts).
  bool handed_out(word address, std::size_t size) const;
  // The firmware's own memory (screen records, their texts): zeroed, outside the deliverables' heap and its
  // injected failures, and known to the pointer checks. Null when the host has none.
  void* firmware_alloc(std::size_t size);
  void firmware_free(void* block);
  // A record of the firmware's own that deliverables may read but never write (the task root); freed
  // with firmware_free.
  void* firmware_alloc_read_only(std::size_t size);
  // Whether a service may write these bytes for a deliverable: none of them the firmware's read-only records,
  // words or routines.
  bool deliverable_may_write(word address, std::size_t size);
  // What a service may do with a range that the calling image hands it.
  enum class Reach { read, write };
  // The host bytes behind [address, address + size), which the calling image handed the service being served (as
  // `what`: "pointer", "wide text"). The caller faults unless the range, counted without wrapping, lies whole in
  // one heap block, a record the firmware handed out, its own image's data or the stack of the code running now;
  // to be read, also in its own image's code and constants or the firmware's words. For the phone's own work (no
  // image calling), any memory a deliverable may use. A record the service reads or writes as such must lie on a
  // multiple of its `alignment` (the firmware's stores do not reach an odd address whole).
  std::uint8_t* reach(word address, word size, Reach access, const std::string& what, std::size_t alignment = 1);
  std::uint8_t* check_memory(word address, std::size_t size, const std::string& what, std::size_t alignment = 1) {
    return reach(address, size, Reach::read, what, alignment);
  }
  std::uint8_t* check_writable(word address, std::size_t size, const std::string& what, std::size_t alignment = 1) {
    return reach(address, size, Reach::write, what, alignment);
  }
  // How many bytes from `address` on lie in the one place the calling image may read them from (its image, a heap
  // block, a firmware record); 0 where that is not known so (the stack, or nothing it may read).
  word readable_from(word address) const;
  // The image whose memory holds `address`: its own image, or the image that allocated the heap block; null for
  // none.
  Image* owner_of(word address) const;
  // `what`, as a fault names it: given to the service being served, if any.
  std::string given(const std::string& what) const;

  struct Entry {
    std::string text;
    std::string name;
  };
  std::map<std::uint32_t, Entry> entries;
  // Words the firmware keeps at fixed addresses, by address.
  std::map<std::uint32_t, std::function<word()>> firmware_words;

 private:
  void register_services();
  word dispatch(unsigned number, const word* args, unsigned count);
  void stop_image(Image* image, const std::string& what);
  void release_image(Image* image);
  std::string left_pending(Image* image);
  void after_image_code();
  // Why the calling image may not have the service reach the bytes; empty where it may.
  std::string out_of_reach(word address, word size, Reach access) const;
  // A refusal of the service being served: "service 0x11D asked to `what`".
  std::string asked(const std::string& what) const;
  // An address as a fault names it: "0x... given to service 0x11D".
  std::string at(word address) const;

  Options options_;
  bool phone_words_ = false;
  std::map<unsigned, Service> services_;
  std::set<unsigned> running_image_code_;  // the services registered with RunsImageCode::yes
  std::map<word, std::size_t> firmware_memory_;  // by address
  std::map<word, std::size_t> read_only_records_;  // by address; also in firmware_memory_
  std::map<unsigned, std::function<word()>> slots_;
  std::vector<Image*> stack_;
  std::vector<Image*> ran_;  // the images whose code ran since the last after_image_code()
  std::unique_ptr<Screens> screens_;
  std::unique_ptr<Trace> trace_;
  std::int64_t date_base_ = 0;
  std::uint64_t date_tick_ = 0;
  bool faulted_ = false;
  word call_site_ = 0;
  unsigned serving_ = 0;  // the number of the service an image called, while it is served
};

// The record `R` at `address`, checked to lie in memory the deliverable may use (else the caller faults).
template <typename R>
R& record(Phone& phone, word address, const std::string& what) {
  return *reinterpret_cast<R*>(phone.check_memory(address, sizeof(R), what, alignof(R)));
}

}  // namespace phonesim
