#include "phonesim/core/desk_containment.h"

#include <pthread.h>
#include <signal.h>

#include "phonesim/core/fault.h"
#include "phonesim/core/processor.h"

namespace phonesim {

namespace {

DeskContainment* the_containment = nullptr;

// The watchdog's signal to a deliverable's call that runs too long. Not SIGALRM: libFuzzer's own timer sends that
// to a fuzz target every ten minutes, which would end a long run of any target with a phone in it.
constexpr int kOverTime = SIGVTALRM;
constexpr int kCaught[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, kOverTime};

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
    case kOverTime: return "does not return (endless loop?)";
    default: return "crash";
  }
}

}  // namespace

DeskContainment::DeskContainment(const Processor& processor) : processor_(processor), runner_(pthread_self()) {
  the_containment = this;
  install_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  action.sa_flags = SA_NODEFER | SA_ONSTACK | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : kCaught) sigaction(signal, &action, nullptr);
  watchdog_ = std::thread([this] { watch(); });
}

DeskContainment::~DeskContainment() {
  closing_ = true;
  watchdog_.join();
  if (the_containment == this) the_containment = nullptr;
}

void DeskContainment::on_signal(int signal, siginfo_t* info, void*) {
  if (the_containment && the_containment->running_) {
    the_containment->signal_ = signal;
    the_containment->fault_address_ = reinterpret_cast<fw::word>(info->si_addr);
    siglongjmp(the_containment->jump_, 1);
  }
  // The emulator's own crash: let it be one.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

std::string DeskContainment::run(const std::function<void()>& code) {
  running_ = 1;
  since_ns_ = steady_ns();
  std::string what = contained(code);
  since_ns_ = 0;
  running_ = 0;
  return what;
}

std::string DeskContainment::contained(const std::function<void()>& code) {
  if (sigsetjmp(jump_, 0) != 0) {
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : kCaught) sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    // The stack grows down onto its guard: a fault just below the stack is the stack run out.
    constexpr fw::word kGuardReach = 1 << 20;
    const fw::word at = fault_address_;
    if (signal_ == SIGSEGV && !processor_.on_stack(at) && processor_.on_stack(at + kGuardReach))
      return "stack overflow (endless recursion?)";
    return signal_text(signal_);
  }
  return fault_of(code);
}

void DeskContainment::watch() {
  while (!closing_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::int64_t since = since_ns_;
    if (since != 0 && steady_ns() - since > limit_ns_ && since_ns_.compare_exchange_strong(since, 0))
      pthread_kill(runner_, kOverTime);
  }
}

}  // namespace phonesim
