// The attached debugger, as the processor meets it: it waits for the debugger before the phone runs, hands every
// stop to it and asks it, while the processor runs, whether it wants it stopped.
//
// The processor's part: attach() before the script's first line; stopped() with SIGTRAP when it reaches a
// breakpoint (pc at the breakpoint) or ends a step, with SIGTRAP and libraries_changed when the loader placed or
// freed an image, with SIGSEGV or SIGILL at a fault before the fault is logged, with SIGINT when interrupted()
// said so; exited() when the run ends. Everything waits in stopped(), phone time included. On detach the
// processor drops its breakpoints and runs on alone; on kill the run ends. After a detach the port takes the next
// debugger: interrupted() says so when it connects, and the stop that follows is the one it finds.
#pragma once

#include <chrono>

#include "phonesim/gdb/listener.h"
#include "phonesim/gdb/session.h"

namespace phonesim::gdb {

class Debugger {
 public:
  Debugger(Listener& listener, Target& target) : listener_(listener), session_(target) {}
  ~Debugger();
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // Waits for the debugger to connect and serves it until it lets the processor run.
  Resume attach();
  // The processor stands still: serves the debugger until it lets it go on. A debugger that went away detached.
  Resume stopped(const Stop& stop);
  // While the processor runs: whether the debugger asked for it to stop (Ctrl-C), detached (the stop that follows
  // lets the processor go), or a new debugger connected. Never waits; looks at the connection every kPollEvery at
  // most.
  bool interrupted();
  // While the processor runs nothing (the phone waits): whether a debugger connected since the last look, to be
  // served at the stop that follows. Never waits; looks at the port every kPollEvery at most.
  bool connected_meanwhile();
  // The phone's run ended.
  void exited(int status);
  bool attached() const { return connection_ >= 0; }

 private:
  Resume serve(std::string out);
  bool write_all(const std::string& bytes);
  void hang_up();
  // Whether it is time to look at the port or the connection again (every kPollEvery at most).
  bool time_to_look();
  // Takes a debugger that connected since the last look, if one did.
  bool take_new_connection();

  static constexpr std::chrono::milliseconds kPollEvery{10};

  Listener& listener_;
  Session session_;
  int connection_ = -1;
  // Connected while the processor ran: the first stop is not sent, only told when the debugger asks.
  bool unannounced_ = false;
  std::chrono::steady_clock::time_point next_poll_;
};

}  // namespace phonesim::gdb
