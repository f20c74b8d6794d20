// The desk's fault containment. Images run as the host's own code, so what they do wrong reaches phonesim as the
// host's signals: each is caught on a stack of its own and jumps back to the call that ran the image, and a
// watchdog thread signals a call that does not return in time. Only the desk arms any of it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "frame/firmware.h"

namespace phonesim {

class Processor;

class DeskContainment {
 public:
  // Made on the thread that runs the images, which the watchdog signals. `processor` tells a fault just below its
  // stack (the stack run out) from any other.
  explicit DeskContainment(const Processor& processor);
  ~DeskContainment();
  DeskContainment(const DeskContainment&) = delete;
  DeskContainment& operator=(const DeskContainment&) = delete;

  // Code that does not return within this much real time is signalled.
  void set_time_limit(std::chrono::milliseconds limit) { limit_ns_ = limit.count() * 1'000'000; }
  // Runs deliverable code: the fault's description, or nothing.
  std::string run(const std::function<void()>& code);

 private:
  static void on_signal(int signal, siginfo_t* info, void*);
  std::string contained(const std::function<void()>& code);
  void watch();

  const Processor& processor_;
  // Set while deliverable code runs; the signal handler jumps back through `jump_`.
  sigjmp_buf jump_;
  volatile int running_ = 0;
  volatile int signal_ = 0;
  volatile fw::word fault_address_ = 0;
  std::atomic<std::int64_t> limit_ns_{10'000'000'000};
  std::atomic<std::int64_t> since_ns_{0};  // 0: no deliverable code running
  std::atomic<bool> closing_{false};
  pthread_t runner_;
  std::thread watchdog_;
};

}  // namespace phonesim
