// The desk's fault containment. Images run as the host's own code, so what they do wrong reaches phonesim as the
// host's signals: each is caught on a stack of its own and jumps back to the call that entered the image, which
// throws it as the image's fault, and a watchdog thread signals a call that does not return in time. Only the
// image's own code is ever jumped out of: phonesim's code that an image called (a service, a firmware routine) is
// never interrupted, so no lock, allocator or object of phonesim's is left halfway; a time limit that passes there
// faults the image when that code returns to it. Only the desk arms any of it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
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

  // Code that does not return within this much real time faults.
  void set_time_limit(std::chrono::milliseconds limit) { limit_ns_ = limit.count() * 1'000'000; }
  // Runs deliverable code: the fault's description, or nothing.
  std::string run(const std::function<void()>& code);

  using Procedure = fw::word (*)(fw::word, fw::word, fw::word, fw::word);
  // Calls an image's procedure: the one stretch of code a signal jumps out of. What the image's code meets there
  // (a crash, the time limit) is thrown from here as a Fault, so that phonesim's own frames around the call unwind
  // as for any other fault.
  fw::word enter_image(Procedure procedure, const fw::word (&words)[4]);

 private:
  static void on_signal(int signal, siginfo_t* info, void*);
  std::string describe(int signal, fw::word address) const;
  void watch();

  const Processor& processor_;
  std::atomic<std::int64_t> limit_ns_{10'000'000'000};
  // When the run began, which also names it to the signal; 0: no deliverable code running.
  std::atomic<std::int64_t> since_ns_{0};
  std::mutex watch_lock_;
  std::condition_variable watch_wake_;
  bool closing_ = false;  // under watch_lock_
  pthread_t runner_;
  std::thread watchdog_;
};

// Phonesim's own code entered from an image's (the service door, the firmware's routines): the desk's time limit
// does not interrupt it. Does nothing where no image's code called it (the ARM processor's services, the tests).
class FirmwareCode {
 public:
  FirmwareCode();
  FirmwareCode(const FirmwareCode&) = delete;
  FirmwareCode& operator=(const FirmwareCode&) = delete;
  // Back to the image's code, the last step before it: throws the time limit's fault if the limit passed meanwhile.
  // A Fault thrown instead of this leaves the image's code uninterruptible until it reaches phonesim's catch.
  void return_to_image() const;

 private:
  const bool from_image_;
};

}  // namespace phonesim
