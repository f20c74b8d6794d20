#include "phonesim/core/phone.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frame/services.h"
#include "phonesim/core/codepages.h"
#include "phonesim/core/hex.h"
#include "phonesim/core/service_groups.h"
#include "phonesim/trace/trace.h"

namespace phonesim {

namespace {

Phone* the_phone = nullptr;

// The watchdog's signal to a deliverable's call that runs too long. Not SIGALRM: libFuzzer's own timer sends that
// to a fuzz target every ten minutes, which would end a long run of any target with a phone in it.
constexpr int kOverTime = SIGVTALRM;

void on_fault_signal(int signal, siginfo_t* info, void*) {
  if (the_phone && the_phone->image_code_depth_ > 0) {
    the_phone->signal_ = signal;
    the_phone->fault_address_ = reinterpret_cast<fw::word>(info->si_addr);
    siglongjmp(the_phone->jump_, 1);
  }
  // The emulator's own crash: let it be one.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A deliverable's endless recursion ends on the guard below the stack, where no handler could run: the handler
// runs on a stack of its own (unless the thread has one already, as the sanitizers give it).
void install_signal_stack() {
  static char signal_stack[1 << 16];
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t own{};
  own.ss_sp = signal_stack;
  own.ss_size = sizeof signal_stack;
  sigaltstack(&own, nullptr);
}

void install_fault_handlers() {
  install_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = on_fault_signal;
  action.sa_flags = SA_NODEFER | SA_ONSTACK | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, kOverTime}) sigaction(signal, &action, nullptr);
}

// A zero-terminated copy of `text` in the firmware's memory, where deliverables may read it; null when none is left.
char* copy_to_firmware(Phone& phone, const std::string& text) {
  auto* copy = static_cast<char*>(phone.firmware_alloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

const char* signal_text(int signal) {
  switch (signal) {
    case SIGSEGV: return "memory access out of bounds";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic fault";
    case kOverTime: return "does not return (endless loop?)";
    default: return "crash";
  }
}

}  // namespace

// ---- Args

void* Args::checked(word address, std::size_t size) const {
  // The message is built only for a check that fails: services check every pointer they are given.
  if (address >= kLowestAddress)
    if (std::uint8_t* host = phone_.memory().host(address, size)) return host;
  return phone_.check_memory(address, size, "pointer given to service " + hex(number_));
}

const char* Args::text(unsigned i) const {
  const word address = (*this)[i];
  if (address < kLowestAddress) phone_.fail("null text given to service " + hex(number_));
  const char* text = phone_.memory().text(address);
  if (!text) phone_.fail("wild text " + hex(address) + " given to service " + hex(number_));
  return text;
}

word Args::code(unsigned i) const {
  const word address = (*this)[i];
  Image* image = phone_.caller();
  if (!image || !image->contains(address)) phone_.fail("procedure " + hex(address) + " outside the image");
  return address;
}

// ---- Phone

Phone::Phone(const Options& options)
    : processor_(options.cpu == "arm" ? make_arm_processor(*this) : make_desk_processor(*this)),
      log(scheduler.now_ref()),
      disks(options.disk0, options.disk4),
      tasks(*this),
      options_(options),
      phone_words_(options.cpu == "arm") {
  the_phone = this;
  heap.set_memory(&processor_->memory());
  devices.family = options.family;
  set_date(std::time(nullptr));
  install_fault_handlers();
  register_services();
  if (options.trace) {
    trace_ = std::make_unique<Trace>(log, *this);
  }
  heap.on_refused = [this](std::size_t size, Image* owner) {
    log.event("nomem " + (owner ? owner->name : std::string("phone")) + " " + std::to_string(size));
  };
  main_thread_ = pthread_self();
  if (const char* limit = std::getenv("PHONESIM_GUEST_LIMIT_MS")) image_code_limit_ns_ = std::atoll(limit) * 1'000'000;
  processor_->set_time_limit(std::chrono::milliseconds(image_code_limit_ns_ / 1'000'000));
  scheduler.set_busy_limit(std::chrono::nanoseconds(image_code_limit_ns_), [this] { return caller(); },
                           [this](Image* image, const std::string& what) {
                             stop_image(image, "keeps the phone busy: " + what + " without end");
                             after_image_code();
                           });
  watchdog_ = std::thread([this] { watch(); });
}

Phone::~Phone() {
  screens_.reset();
  for (auto& [block, size] : firmware_memory_) memory().release(memory().host(block, size));
  firmware_memory_.clear();
  closing_ = true;
  watchdog_.join();
  log.flush();
  if (the_phone == this) the_phone = nullptr;
}

Phone& Phone::current() { return *the_phone; }

void Phone::register_services() {
  register_memory_services(*this);
  register_file_services(*this);
  register_text_services(*this);
  register_task_services(*this);
  register_device_services(*this);
  // Images on the phone read the firmware's fixed words in place (on the desk they ask the door).
  before_image_code.push_back([this] {
    for (const auto& [address, value] : firmware_words) processor_->publish_word(address, static_cast<std::uint32_t>(value()));
  });
}

void Phone::add_service(unsigned number, Service service, RunsImageCode runs) {
  services_[number] = std::move(service);
  if (runs == RunsImageCode::yes) {
    running_image_code_.insert(number);
  } else {
    running_image_code_.erase(number);
  }
}
void Phone::add_slot(unsigned n, std::function<word()> value) { slots_[n] = std::move(value); }

word Phone::door(unsigned number, const word* args, unsigned count) {
  const word result = dispatch(number, args, count);
  // Only the deliverables' calls are theirs to see; the phone's own work between them is not.
  if (trace_ && caller()) trace_->after(number, args, count, result);
  return result;
}

word Phone::slot(unsigned n) {
  auto slot = slots_.find(n);
  if (slot == slots_.end()) fail("unknown slot " + hex(n | 0x8000));
  return slot->second();
}

word Phone::dispatch(unsigned number, const word* args, unsigned count) {
  if (number & 0x8000 && number < 0x10000) return slot(number & 0x7FFF);
  auto service = services_.find(number);
  if (service == services_.end()) fail("unknown service " + hex(number));
  return service->second(*this, Args(*this, number, args, count));
}

void Phone::fail(const std::string& what) { throw Fault{what}; }

void* Phone::firmware_alloc(std::size_t size) {
  void* block = memory().allocate(size ? size : 1);
  if (!block) return nullptr;
  std::memset(block, 0, size);
  firmware_memory_[memory().address(block)] = size;
  return block;
}

void Phone::firmware_free(void* block) {
  if (firmware_memory_.erase(memory().address(block))) memory().release(block);
}

word Phone::address_of(const void* host) {
  if (!host) return 0;
  const word address = memory().address(host);
  // The firmware's own records must lie where the image can reach them.
  if (address == 0) fail("a firmware record outside the phone's memory");
  return address;
}

bool Phone::handed_out(word address, std::size_t size) const {
  if (heap.contains(address, size)) return true;
  if (auto it = firmware_memory_.upper_bound(address); it != firmware_memory_.begin()) {
    --it;
    if (address + size <= it->first + it->second) return true;
  }
  return images.containing(address, size) != nullptr;
}

std::uint8_t* Phone::check_memory(word address, std::size_t size, const std::string& what) {
  if (address < kLowestAddress) fail("null " + what);
  std::uint8_t* host = memory().host(address, size);
  if (!host) fail("wild " + what + " " + hex(address));
  return host;
}

void Phone::run_image_code(Image* image, const std::function<void()>& code) {
  if (!image || image->stopped) return;
  if (image_code_depth_ > 0) {
    // Nested (a create handler inside main): faults unwind to the outermost call.
    ran_.push_back(image);
    stack_.push_back(image);
    code();
    stack_.pop_back();
    return;
  }
  for (auto& publish : before_image_code) publish();
  stack_.assign(1, image);
  ran_.assign(1, image);
  image_code_depth_ = 1;
  // The ARM processor keeps its own time limit: no signal may land inside the emulator.
  if (options_.cpu != "arm") image_code_since_ns_ = steady_ns();
  std::string what = run_contained(code);
  image_code_since_ns_ = 0;
  Image* culprit = stack_.back();
  image_code_depth_ = 0;
  stack_.clear();
  if (!what.empty()) stop_image(culprit, what);
  after_image_code();
}

std::string Phone::run_contained(const std::function<void()>& code) {
  if (sigsetjmp(jump_, 0) != 0) {
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, kOverTime}) sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    // The stack grows down onto its guard: a fault just below the stack is the stack run out.
    constexpr fw::word kGuardReach = 1 << 20;
    const fw::word at = fault_address_;
    if (signal_ == SIGSEGV && !processor_->on_stack(at) && processor_->on_stack(at + kGuardReach))
      return "stack overflow (endless recursion?)";
    return signal_text(signal_);
  }
  try {
    code();
  } catch (const Fault& fault) {
    return fault.what;
  }
  return {};
}

void Phone::watch() {
  while (!closing_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::int64_t since = image_code_since_ns_;
    if (since != 0 && steady_ns() - since > image_code_limit_ns_ && image_code_since_ns_.compare_exchange_strong(since, 0))
      pthread_kill(main_thread_, kOverTime);
  }
}

void Phone::after_image_code() {
  tasks.check_states_and_names(ran_);
  ran_.clear();
  // Images handed to the free routine are freed only now, when none of their code is running.
  for (const auto& image : images.all())
    if (image->freeing) {
      release_image(image.get());
      return after_image_code();
    }
}

void Phone::stop_image(Image* image, const std::string& what) {
  faulted_ = true;
  image->stopped = true;
  log.event("fault " + image->name + " " + quoted(what));
  tasks.drop(image);
  image->freeing = true;
}

void Phone::release_image(Image* image) {
  if (!image->stopped) {
    if (tasks.has_tasks(image)) {
      stop_image(image, "image freed while its task runs");
    } else if (scheduler.owns_anything(image)) {
      stop_image(image, "image freed with a timer or procedure still pending");
    }
  }
  tasks.drop(image);
  scheduler.forget(image);
  std::erase_if(key_hooks, [image](const auto& hook) { return hook.first == image; });
  for (auto& gone : on_image_gone) gone(image);
  if (screens_) screens_->image_gone(image);
  disks.close_all(image);
  const DeliverableHeap::Held held = heap.release_all(image);
  if (held.blocks && !image->stopped)
    log.event("leak " + image->name + " " + std::to_string(held.bytes) + " " + std::to_string(held.blocks));
  log.event("free " + image->name);
  images.remove(image);
}

const std::string& Phone::folder_of_image(const std::string& name) const {
  auto holds = [&](const std::string& dir) { return access((dir + "/" + name + ".elf").c_str(), F_OK) == 0; };
  if (!holds(options_.elf_dir))
    for (const std::string& dir : options_.more_elf_dirs)
      if (holds(dir)) return dir;
  return options_.elf_dir;
}

bool Phone::start(const std::string& name, const std::optional<std::string>& argument) {
  std::string why;
  Image* image = images.place(*processor_, options_.cpu, folder_of_image(name), name, why);
  log.event("start " + name + (argument ? " " + *argument : ""));
  if (!image) {
    faulted_ = true;
    log.event("fault " + name + " " + quoted(why));
    return false;
  }
  // The loader's texts lie in the phone's memory while main runs.
  char* name_text = copy_to_firmware(*this, name);
  char* argument_text = argument ? copy_to_firmware(*this, from_utf8(*argument)) : nullptr;
  int result = 0;
  run_image_code(image, [&] { result = image->call(image->main, {address_of(name_text), address_of(argument_text)}); });
  firmware_free(name_text);
  if (argument_text) firmware_free(argument_text);
  if (images.holds(image) && !image->stopped) {
    log.event("main " + name + " " + std::to_string(result));
    // The loader frees an image whose main refused to run and left nothing behind.
    if (result != 0 && !tasks.has_tasks(image) && !scheduler.owns_anything(image)) {
      image->freeing = true;
      after_image_code();
    }
  }
  scheduler.drain();
  return true;
}

void Phone::key(int event, int code) {
  for (std::size_t i = 0; i < key_hooks.size(); ++i) {
    Image* image = key_hooks[i].first;
    const word hook = key_hooks[i].second;
    int result = 0;
    run_image_code(image, [&] { result = image->call(hook, {static_cast<word>(code), static_cast<word>(event)}); });
    if (result != 0) {
      scheduler.drain();
      return;
    }
  }
  if (screens_) screens_->key(event, code);
  scheduler.drain();
}

void Phone::type(const std::u16string& text) {
  if (screens_) screens_->type(text);
  scheduler.drain();
}

void Phone::send_from_outside(int message, word submessage, word number, const std::optional<std::string>& text) {
  if (text) {
    // The text lives as long as the phone: receivers may keep reading it.
    number = address_of(copy_to_firmware(*this, from_utf8(*text)));
  }
  tasks.broadcast(message, submessage, number);
  scheduler.drain();
}

void Phone::set_date(std::int64_t unix_seconds) {
  date_base_ = unix_seconds;
  date_tick_ = scheduler.now();
}

std::int64_t Phone::phone_seconds() const {
  return date_base_ + static_cast<std::int64_t>((scheduler.now() - date_tick_) / fw::kTicksPerSecond);
}

void Phone::declare_entry(std::uint32_t address, const std::string& text, const std::string& name) {
  entries[address] = {text, name};
  processor_->add_entry(address);
}

void Phone::quit() {
  tasks.close_all();
  scheduler.drain();
  // Give queued last procedures and closing timers a minute of phone time.
  constexpr std::uint64_t kSecond = fw::kTicksPerSecond;
  for (std::uint64_t waited = 0; !images.empty() && waited < 60 * kSecond; waited += kSecond) run(kSecond);
  while (!images.empty()) {
    Image* image = images.all().front().get();
    if (!image->stopped && tasks.has_tasks(image)) stop_image(image, "task did not close");
    image->freeing = true;
    after_image_code();
  }
  log.flush();
}

}  // namespace phonesim

// The service door every image calls through.
extern "C" __attribute__((visibility("default"))) fw::word fw_door(unsigned number, const fw::word* args,
                                                                 unsigned count) {
  return phonesim::Phone::current().door(number, args, count);
}
