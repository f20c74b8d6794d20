// The phone's log: one line per thing a person could notice, each starting with the tick count. The lines since
// the last `expect` are kept for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace phonesim {

class Log {
 public:
  explicit Log(const std::uint64_t& tick) : tick_(tick) {}

  // "<tick> <event> <fields>". Every line is printed through one_line, so nothing an image names (a pop-up's text,
  // a task's name) can end a line early and print a line of its own.
  void event(std::string_view text);
  // A line of a dump, printed as it is.
  void raw(std::string_view line);

  // Whether a line printed since the last match (or the start) satisfies `matches`; a match forgets that line
  // and every line before it.
  template <typename Matches>
  bool match_pending(Matches matches) {
    for (std::size_t i = 0; i < pending_.size(); ++i)
      if (matches(pending_[i])) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
      }
    return false;
  }
  // Every line also goes here (the window's log pane).
  void set_listener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
  // And here, for the script's `never` lines (empty: none).
  void set_watcher(std::function<void(const std::string&)> watcher) { watcher_ = std::move(watcher); }
  // A quiet log prints nothing and keeps nothing (in-process tests).
  void set_quiet(bool quiet) { quiet_ = quiet; }
  // Once no `expect` can follow (the window after its script), lines are no longer kept for one.
  void stop_keeping() {
    keep_ = false;
    pending_.clear();
  }
  // Writes out every line printed so far. Lines wait in a buffer, which fills, and which is written out when a
  // line has waited a little (standard_output.h).
  void flush();

 private:
  const std::uint64_t& tick_;
  std::vector<std::string> pending_;
  std::function<void(const std::string&)> listener_;
  std::function<void(const std::string&)> watcher_;
  bool quiet_ = false;
  bool keep_ = true;
};

// The text with its control characters (line breaks, tabs, a zero a format put in) written \xNN: one line of the
// log whatever it holds.
std::string one_line(std::string_view text);

// A text shown in the log: double quotes around it, a quote inside written \" (backslashes stay single, as in
// phone paths).
std::string quoted(std::string_view utf8);

}  // namespace phonesim
