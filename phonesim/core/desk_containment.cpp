#include "phonesim/core/desk_containment.h"

#include <pthread.h>
#include <signal.h>

#include <csetjmp>

#include "phonesim/core/fault.h"
#include "phonesim/core/processor.h"
#include "phonesim/core/standard_output.h"

namespace phonesim {

namespace {

// The watchdog's signal to a deliverable's call that runs too long. Not SIGALRM: libFuzzer's own timer sends that
// to a fuzz target every ten minutes, which would end a long run of any target with a phone in it.
constexpr int kOverTime = SIGVTALRM;
constexpr int kCaught[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, kOverTime};
constexpr char kOverTimeText[] = "does not return (endless loop?)";

// A call into an image's code, where the signal handler jumps back to.
struct ImageCall {
  sigjmp_buf jump;
  volatile int signal = 0;
  volatile fw::word address = 0;
};

// What the signal handler reads, kept by the thread that runs the images.
thread_local ImageCall* innermost_call = nullptr;
// Set while the image's own code runs, clear while phonesim's runs (a service it called included).
thread_local volatile std::sig_atomic_t in_image = 0;
// The time limit passed while phonesim's code ran: the image faults when that code returns to it.
thread_local volatile std::sig_atomic_t overtime_pending = 0;
// The run the watchdog's signal must name to count (its start): a late signal for a run that ended is dropped.
thread_local volatile std::int64_t current_run = 0;

void mark_in_image(bool running) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  in_image = running;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

[[noreturn]] void raise_overtime() {
  overtime_pending = 0;
  throw Fault{kOverTimeText};
}

// The time limit's fault, when it passed while phonesim's code ran.
inline void raise_pending_overtime() {
  if (overtime_pending) raise_overtime();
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

const char* signal_text(int signal) {
  switch (signal) {
    case SIGSEGV: return "memory access out of bounds";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic fault";
    case kOverTime: return kOverTimeText;
    default: return "crash";
  }
}

}  // namespace

DeskContainment::DeskContainment(const Processor& processor) : processor_(processor), runner_(pthread_self()) {
  install_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  // SA_RESTART: a signal that only marks the time limit as passed must not fail the system call phonesim was in.
  action.sa_flags = SA_NODEFER | SA_ONSTACK | SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kCaught) sigaction(signal, &action, nullptr);
  watchdog_ = std::thread([this] { watch(); });
}

DeskContainment::~DeskContainment() {
  {
    std::lock_guard lock(watch_lock_);
    closing_ = true;
  }
  // Woken, the watchdog ends at once: a run's end never waits out its pause.
  watch_wake_.notify_one();
  watchdog_.join();
}

void DeskContainment::on_signal(int signal, siginfo_t* info, void*) {
  if (signal == kOverTime) {
    if (info->si_code != SI_QUEUE || reinterpret_cast<std::intptr_t>(info->si_value.sival_ptr) != current_run ||
        current_run == 0)
      return;
    if (!in_image) {
      overtime_pending = 1;
      return;
    }
  }
  ImageCall* call = innermost_call;
  if (call && in_image) {
    in_image = 0;
    call->signal = signal;
    call->address = reinterpret_cast<fw::word>(info->si_addr);
    siglongjmp(call->jump, 1);
  }
  // The emulator's own crash, in its own code: let it be one, with its log written out.
  write_out_standard_output_in_signal();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::string DeskContainment::run(const std::function<void()>& code) {
  std::int64_t since = steady_ns();
  current_run = since;
  overtime_pending = 0;
  since_ns_ = since;
  std::string what = fault_of(code);
  since_ns_ = 0;
  current_run = 0;
  overtime_pending = 0;
  return what;
}

fw::word DeskContainment::enter_image(Procedure procedure, const fw::word (&words)[4]) {
  raise_pending_overtime();
  ImageCall call;
  // However the call ends, phonesim's code runs on after it, inside the call around it.
  struct Restore {
    ImageCall* outer;
    ~Restore() {
      mark_in_image(false);
      innermost_call = outer;
    }
  } restore{innermost_call};
  innermost_call = &call;
  if (sigsetjmp(call.jump, 0) != 0) {
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : kCaught) sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    throw Fault{describe(call.signal, call.address)};
  }
  mark_in_image(true);
  return procedure(words[0], words[1], words[2], words[3]);
}

std::string DeskContainment::describe(int signal, fw::word address) const {
  // The stack grows down onto its guard: a fault just below the stack is the stack run out.
  constexpr fw::word kGuardReach = 1 << 20;
  if (signal == SIGSEGV && !processor_.on_stack(address) && processor_.on_stack(address + kGuardReach))
    return "stack overflow (endless recursion?)";
  return signal_text(signal);
}

void DeskContainment::watch() {
  std::unique_lock lock(watch_lock_);
  for (;;) {
    if (watch_wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return closing_; })) return;
    std::int64_t since = since_ns_;
    if (since != 0 && steady_ns() - since > limit_ns_ && since_ns_.compare_exchange_strong(since, 0)) {
      sigval run{};
      run.sival_ptr = reinterpret_cast<void*>(static_cast<std::intptr_t>(since));
      pthread_sigqueue(runner_, kOverTime, run);
    }
  }
}

FirmwareCode::FirmwareCode() : from_image_(in_image) { mark_in_image(false); }

void FirmwareCode::return_to_image() const {
  if (!from_image_) return;
  // Marked first, then asked: a limit that passes between the two finds the image's code and jumps.
  mark_in_image(true);
  if (overtime_pending) {
    mark_in_image(false);
    raise_pending_overtime();
  }
}

}  // namespace phonesim
