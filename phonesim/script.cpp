/*
 * Turns script lines into checked steps and runs them against a phone. `check` parses each line,
 * through `tokens_of`, `number` and the `check_*` helpers, into a Step whose action is a closure
 * holding the phone and values already checked, so every wrong line throws BadLine before the
 * phone acts. `perform` then runs the step. `load` and `run_loaded` check a whole file before
 * running any of it, while `run` and `line` check and run one line at a time. `never` patterns
 * collect in nevers_ and see every printed log line through a watcher; the first match sets
 * broken_, which stops phone time and fails the step that was running.
 */
#include "phonesim/script.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "phonesim/core/codepages.h"
#include "phonesim/core/keys.h"
#include "phonesim/extended_regex.h"
#include "phonesim/settings/phone_settings.h"

namespace phonesim {

namespace {

// `quoted` marks a token written in double quotes, so `send` can take its data as a text rather
// than as a number.
struct Token {
  std::string text;
  bool quoted = false;
};

// The one exception that `check` and its helpers throw; `why` is printed after `SOURCE:LINE: `.
struct BadLine {
  std::string why;
};

// Splits on blanks; a double-quoted token may hold blanks and \" (other backslashes stay as they are).
std::vector<Token> tokens_of(const std::string& line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      for (;; ++i) {
        // Reaching the end of the line inside quotes refuses the whole line rather than closing
        // the token.
        if (i >= line.size()) throw BadLine{"unterminated quoted text"};
        // Only a backslash followed by a quote becomes a quote: `"a\"b"` gives a"b, while `"a\b"`
        // keeps a\b as it is.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
          token.text += '"';
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          token.text += line[i];
        }
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) token.text += line[i++];
    }
    // A quoted token may be empty (`""`); it is still pushed, so it counts as an argument.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Decimal, or hex after 0x or 0X. The whole text must be used: "12z" stops after 2 of its 3
// characters and is refused.
std::uint64_t number(const std::string& text) {
  try {
    std::size_t used = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::uint64_t value = std::stoull(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    // This BadLine, and any exception from std::stoull such as an out-of-range value, is caught
    // below and rethrown with the text that failed.
    if (used != text.size() - (hex ? 2 : 0)) throw BadLine{};
    return value;
  } catch (...) {
    throw BadLine{"not a number: " + text};
  }
}

std::int64_t signed_number(const std::string& text) {
  // A leading minus negates the parsed magnitude, so "-0x10" gives -16.
  if (!text.empty() && text[0] == '-') return -static_cast<std::int64_t>(number(text.substr(1)));
  return static_cast<std::int64_t>(number(text));
}

int key_code(const std::string& key) {
  // A key name known to named_key comes first; anything else must be a number.
  if (const auto named = named_key(key)) return *named;
  return static_cast<int>(number(key));
}

void need(const std::vector<Token>& t, std::size_t count) {
  // The count includes the command word, so need(t, 3) reports "takes 2 argument(s)".
  if (t.size() != count) throw BadLine{"'" + t[0].text + "' takes " + std::to_string(count - 1) + " argument(s)"};
}

std::int64_t parse_date(const std::string& day, const std::string& time) {
  std::tm tm{};
  int seconds = 0;
  // Day and hour:minute must both parse; the seconds are optional, so "12:30" leaves seconds at 0.
  if (std::sscanf(day.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3 ||
      std::sscanf(time.c_str(), "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &seconds) < 2)
    throw BadLine{"date is YYYY-MM-DD HH:MM[:SS]"};
  // std::tm counts years from 1900 and months from 0, so year Y is stored as Y - 1900 and month M
  // as M - 1; timegm reads the fields as UTC.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_sec = seconds;
  return timegm(&tm);
}

void dump_file(Phone& phone, const std::string& path) {
  auto host = phone.disks.host_path(from_utf8(path));
  std::error_code error;
  // A path with no host file, or one that is not a regular file, prints the same line as a file
  // that fails to open.
  if (!host || !std::filesystem::is_regular_file(*host, error)) {
    phone.log.raw("| no such file");
    return;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    phone.log.raw("| no such file");
    return;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Prints 16 bytes a line as " %02X" groups, so 20 bytes give one full line and a second line
  // with 4 bytes; `hex` holds the blank, two digits and the terminator.
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    std::string line = "|";
    char hex[4];
    for (std::size_t j = i; j < std::min(i + 16, bytes.size()); ++j) {
      std::snprintf(hex, sizeof hex, " %02X", bytes[j]);
      line += hex;
    }
    phone.log.raw(line);
  }
}

// The rest of the line after the command word: a pattern keeps its blanks.
std::string rest_of(const std::string& text, std::size_t after) {
  const auto start = text.find_first_not_of(" \t", after);
  return start == std::string::npos ? "" : text.substr(start);
}

// A `set` line: what it sets, checked.
std::function<void()> check_setting(Phone& phone, const std::vector<Token>& t) {
  // Each branch checks its value now and returns a closure that only assigns it, so a wrong value
  // is refused before anything runs.
  if (t.size() < 3) throw BadLine{"set WHAT VALUE"};
  Devices& devices = phone.devices;
  const std::string& what = t[1].text;
  // Shared by battery and load: exactly one argument, from 0 to 100.
  auto percent = [&] {
    need(t, 3);
    const auto value = number(t[2].text);
    if (value > 100) throw BadLine{"0 to 100"};
    return static_cast<std::uint32_t>(value);
  };
  if (what == "profile") {
    need(t, 3);
    const auto value = number(t[2].text);
    if (value > 7) throw BadLine{"profile 0 to 7"};
    return [&devices, value] { devices.profile = static_cast<int>(value); };
  }
  if (what == "battery") {
    const auto value = static_cast<std::uint16_t>(percent());
    return [&devices, value] { devices.battery = value; };
  }
  if (what == "load") {
    const auto value = percent();
    return [&devices, value] { devices.load = value; };
  }
  if (what == "status") {
    need(t, 3);
    // Parsed as signed, so -1 is accepted and stored as 0xFFFFFFFF.
    const auto value = static_cast<std::uint32_t>(signed_number(t[2].text));
    return [&devices, value] { devices.status = value; };
  }
  if (what == "call") {
    need(t, 3);
    const std::string& state = t[2].text;
    Devices::Call call;
    if (state == "ringing") call = Devices::Call::ringing;
    else if (state == "active") call = Devices::Call::active;
    else if (state == "none") call = Devices::Call::none;
    else throw BadLine{"set call ringing|active|none"};
    return [&devices, call] { devices.call = call; };
  }
  if (what == "date") {
    if (t.size() != 4) throw BadLine{"set date YYYY-MM-DD HH:MM[:SS]"};
    const std::int64_t seconds = parse_date(t[2].text, t[3].text);
    return [&phone, seconds] { phone.set_date(seconds); };
  }
  if (what == "card") {
    need(t, 3);
    if (t[2].text != "in" && t[2].text != "out") throw BadLine{"set card in|out"};
    // Whether the phone has a card folder is checked when the line is read, not when it runs.
    if (!phone.disks.has_card()) throw BadLine{"the phone has no card folder (--disk4)"};
    const bool in = t[2].text == "in";
    return [&phone, in] { phone.disks.set_card(in); };
  }
  throw BadLine{"unknown setting " + what};
}

// A `settings` line: the values checked against the image's own block now, and against the file when it runs.
std::function<void()> check_settings(Phone& phone, const std::vector<Token>& t) {
  if (t.size() < 3) throw BadLine{"settings NAME LABEL=VALUE..."};
  const std::string name = t[1].text;
  std::vector<settings::Assignment> assignments;
  try {
    for (std::size_t i = 2; i < t.size(); ++i) assignments.push_back(settings::assignment_of(t[i].text));
    // The labels and values are checked against the image's block now; a SettingsError becomes a
    // BadLine that refuses the line.
    settings::check_against_image(phone, name, assignments);
  } catch (const settings::SettingsError& error) {
    throw BadLine{error.what()};
  }
  // The file on the phone is only read when the step runs, so its refusal is thrown then; perform
  // reports it with the step's `where`.
  return [&phone, name, assignments] {
    try {
      settings::change_on_phone(phone, name, assignments);
    } catch (const settings::SettingsError& error) {
      throw BadLine{error.what()};
    }
  };
}

// A `dump` line: what it prints, checked.
std::function<void()> check_dump(Phone& phone, const std::vector<Token>& t) {
  if (t.size() < 2) throw BadLine{"dump screen|tasks|heap|cpu|file PATH"};
  const std::string& what = t[1].text;
  if (what == "file") {
    // Only `file` takes an argument, the path given to dump_file.
    need(t, 3);
    const std::string path = t[2].text;
    return [&phone, path] { dump_file(phone, path); };
  }
  if (what != "screen" && what != "tasks" && what != "heap" && what != "cpu")
    throw BadLine{"dump screen|tasks|heap|cpu|file PATH"};
  // The kind is validated before the count, so an unknown word gets the usage text rather than an
  // argument count.
  need(t, 2);
  if (what == "screen")
    return [&phone] {
      // With no screens, the empty screen is printed in the same `none` and `soft` lines that a
      // dump prints.
      if (phone.screens()) {
        phone.screens()->dump(phone.log);
      } else {
        phone.log.raw("| none \"\"");
        phone.log.raw("| soft \"\" \"\"");
      }
    };
  if (what == "tasks")
    return [&phone] {
      for (const auto& task : phone.tasks.all())
        phone.log.raw("| " + std::to_string(task.id) + " " + phonesim::quoted(utf16_to_utf8(task.name)));
    };
  if (what == "heap")
    return [&phone] {
      const DeliverableHeap::Usage usage = phone.heap.usage();
      phone.log.raw("| heap " + std::to_string(usage.bytes) + " " + std::to_string(usage.blocks) + " " +
                    std::to_string(usage.peak_bytes));
    };
  // The only case left here is `cpu`.
  return [&phone] {
    for (const auto& placed : phone.processor().placed()) phone.log.raw("| " + placed.name + " " + placed.instructions);
  };
}

}  // namespace

Script::Script(Phone& phone, std::string shots_dir) : phone_(phone), shots_dir_(std::move(shots_dir)) {}

// The phone outlives a script (the fuzzer runs many on one phone): the log must stop calling this one.
Script::~Script() {
  // The watcher is set only when the first `never` is performed, so it is only cleared then.
  if (!nevers_.empty()) phone_.log.set_watcher(nullptr);
}

void Script::watch(const std::string& printed) {
  // Only the first match counts; later matches leave broken_ pointing at the earlier `never`.
  if (broken_) return;
  for (const Never& never : nevers_)
    if (never.regex->found_in(printed)) {
      broken_ = &never;
      return;
    }
}

// Phone time stops at the line a `never` caught, so the log ends where the fault showed.
void Script::run_phone(std::uint64_t ticks) {
  // The predicate lets the phone stop before its ticks run out, once a `never` has matched.
  phone_.run(ticks, [this] { return broken_ != nullptr; });
}

// A file is checked whole before its first line runs: a wrong line found after the phone has printed half its log
// would leave a run that neither passed nor failed.
Script::Status Script::load(std::istream& in, const std::string& source_name) {
  std::string text;
  bool wrong = false;
  // Tracked locally because quit_ is only set when a `quit` step is performed; starting from quit_
  // still refuses actions in a file loaded after a quit has run.
  bool quit = quit_;
  for (int number_of_line = 1; std::getline(in, text); ++number_of_line) {
    try {
      // Checking goes on after a wrong line, so every wrong line in the file is reported.
      loaded_.push_back(check(text, quit));
      loaded_.back().where = source_name + ":" + std::to_string(number_of_line) + ": ";
      quit = quit || loaded_.back().kind == Step::Kind::quit;
    } catch (const BadLine& bad) {
      std::cerr << source_name << ":" << number_of_line << ": " << bad.why << "\n";
      wrong = true;
    }
  }
  // Clears every loaded step, those of earlier loads too, so run_loaded then runs nothing.
  if (wrong) loaded_.clear();
  return wrong ? kBadLine : kOk;
}

Script::Status Script::run_loaded() {
  for (Step& step : loaded_) {
    // Stops at the first step that does not return kOk.
    const Status status = perform(step);
    if (status != kOk) return status;
  }
  return kOk;
}

Script::Status Script::run(std::istream& in, const std::string& source_name) {
  std::string text;
  for (int number_of_line = 1; std::getline(in, text); ++number_of_line) {
    // A wrong line stops the run here too, just as a failed `expect` does.
    const Status status = line(text, number_of_line, source_name);
    if (status != kOk) return status;
  }
  return kOk;
}

Script::Status Script::line(const std::string& text, int line_number, const std::string& source_name) {
  try {
    // Uses quit_ as performed so far, since each line runs before the next one is checked.
    Step step = check(text, quit_);
    // Typed lines name their place only where the phone's state refuses them; a failed expect stays as it was.
    if (step.kind == Step::Kind::act) step.where = source_name + ":" + std::to_string(line_number) + ": ";
    return perform(step);
  } catch (const BadLine& bad) {
    std::cerr << source_name << ":" << line_number << ": " << bad.why << "\n";
    return kBadLine;
  }
}

Script::Status Script::perform(Step& step) {
  switch (step.kind) {
    case Step::Kind::nothing:
      return kOk;
    case Step::Kind::expect:
      // The pattern is tried against the log's pending output through match_pending.
      if (phone_.log.match_pending([&](const std::string& printed) { return step.regex->found_in(printed); }))
        return kOk;
      // Once, on standard error: where the log goes too (a test's output), it would show twice.
      phone_.log.flush();
      std::cerr << step.where << "expect failed: " << step.pattern << std::endl;
      return kExpectFailed;
    case Step::Kind::never:
      // The watcher is installed once, when the first `never` arrives; it serves every later
      // `never`.
      if (nevers_.empty()) phone_.log.set_watcher([this](const std::string& printed) { watch(printed); });
      // nevers_ is a deque so that broken_, which points to an element, stays valid as more are
      // added.
      nevers_.push_back({std::move(step.pattern), std::move(step.regex), std::move(step.where)});
      return kOk;
    case Step::Kind::quit:
      // Falls through to the broken_ check, so a `never` caught while the phone shut down still
      // fails.
      phone_.quit();
      quit_ = true;
      break;
    case Step::Kind::act:
      try {
        step.act();
      } catch (const BadLine& bad) {
        // A line that the phone's state at its turn refuses, as a settings file that does not take a value.
        phone_.log.flush();
        std::cerr << step.where << bad.why << "\n";
        return kBadLine;
      }
      break;
  }
  // broken_ is never reset, so after a match every later `act` or `quit` step fails as well;
  // `expect`, `never` and empty steps return before this check.
  if (broken_) {
    phone_.log.flush();
    std::cerr << broken_->where << "never failed: " << broken_->pattern << std::endl;
    return kExpectFailed;
  }
  return kOk;
}

// Everything a line can be found wrong for is found here, before the phone acts on it; what the step then does
// cannot be a wrong line.
Script::Step Script::check(const std::string& raw, bool after_quit) {
  std::string text = raw;
  // Removes a trailing carriage return so files with CRLF line endings read the same.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  Step step;
  const auto first = text.find_first_not_of(" \t");
  // Blank lines and lines starting with # become an empty step.
  if (first == std::string::npos || text[first] == '#') return step;
  // With no blank after the command, find_first_of gives npos and the subtraction takes the rest
  // of the line.
  const std::string command = text.substr(first, text.find_first_of(" \t", first) - first);
  if (command == "expect" || command == "never") {
    step.kind = command == "expect" ? Step::Kind::expect : Step::Kind::never;
    // The pattern is the raw rest of the line, not tokens, so its blanks, quotes and backslashes
    // stay as written.
    step.pattern = rest_of(text, first + command.size());
    step.regex = std::make_unique<ExtendedRegex>(step.pattern);
    // A pattern the regex refuses refuses the line, with the refusal as its message.
    if (step.regex->refusal()) throw BadLine{step.regex->refusal()};
    return step;
  }
  // After `quit` the phone is gone; only the checks of what it printed may follow.
  if (after_quit) throw BadLine{"only expect and never may follow quit"};
  const auto t = tokens_of(text);
  step.kind = Step::Kind::act;
  Phone& phone = phone_;
  if (command == "start") {
    if (t.size() < 2 || t.size() > 3) throw BadLine{"start NAME [ARG]"};
    const std::string name = t[1].text;
    // The optional third token is the argument for the started program.
    const auto argument = t.size() == 3 ? std::optional<std::string>(t[2].text) : std::nullopt;
    step.act = [&phone, name, argument] { phone.start(name, argument); };
  } else if (command == "run") {
    need(t, 2);
    const auto ticks = number(t[1].text);
    step.act = [this, ticks] { run_phone(ticks); };
  } else if (command == "key") {
    need(t, 3);
    // press, release and repeat map to events 403, 404 and 405; any other word leaves 0, which is
    // refused.
    const int event = t[1].text == "press" ? 403 : t[1].text == "release" ? 404 : t[1].text == "repeat" ? 405 : 0;
    if (!event) throw BadLine{"key press|release|repeat K"};
    const int code = key_code(t[2].text);
    step.act = [&phone, event, code] { phone.key(event, code); };
  } else if (command == "tap") {
    need(t, 2);
    const int code = key_code(t[1].text);
    // Runs one tick after the press and one after the release, so the phone handles each before
    // the next.
    step.act = [this, &phone, code] {
      phone.key(403, code);
      run_phone(1);
      phone.key(404, code);
      run_phone(1);
    };
  } else if (command == "type") {
    need(t, 2);
    const std::u16string typed = utf8_to_utf16(t[1].text);
    step.act = [&phone, typed] { phone.type(typed); };
  } else if (command == "send") {
    need(t, 4);
    const int message = static_cast<int>(signed_number(t[1].text));
    const auto sub = static_cast<fw::word>(signed_number(t[2].text));
    // Quoted data goes out as a text, with 0 as the number; otherwise the token must be a number.
    if (t[3].quoted) {
      const std::string data = t[3].text;
      step.act = [&phone, message, sub, data] { phone.send_from_outside(message, sub, 0, data); };
    } else {
      const auto data = static_cast<fw::word>(signed_number(t[3].text));
      step.act = [&phone, message, sub, data] { phone.send_from_outside(message, sub, data, std::nullopt); };
    }
  } else if (command == "set") {
    step.act = check_setting(phone, t);
  } else if (command == "entry") {
    need(t, 3);
    std::string digits = t[1].text;
    // The address is always read as hex, with or without 0x: "1000" and "0x1000" both give 0x1000.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    const auto address = number("0x" + digits);
    if (address > 0xFFFFFFFFull) throw BadLine{"address wider than 32 bits"};
    // The address is passed on as the token was written, beside the parsed value.
    const std::string written = t[1].text, name = t[2].text;
    step.act = [&phone, address, written, name] {
      phone.declare_entry(static_cast<std::uint32_t>(address), written, name);
    };
  } else if (command == "fail") {
    need(t, 3);
    if (t[1].text == "alloc") {
      const auto n = static_cast<unsigned>(number(t[2].text));
      step.act = [&phone, n] { phone.heap.fail_at(n); };
    } else if (t[1].text == "write" && t[2].text == "all") {
      step.act = [&phone] { phone.disks.fail_all_writes(true); };
    } else if (t[1].text == "write" && t[2].text == "none") {
      // `none` turns off failing every write and also calls fail_write(0).
      step.act = [&phone] {
        phone.disks.fail_all_writes(false);
        phone.disks.fail_write(0);
      };
    } else if (t[1].text == "write") {
      const auto n = static_cast<unsigned>(number(t[2].text));
      step.act = [&phone, n] { phone.disks.fail_write(n); };
    } else {
      throw BadLine{"fail alloc N | fail write N|all|none"};
    }
  } else if (command == "settings") {
    step.act = check_settings(phone, t);
  } else if (command == "dump") {
    step.act = check_dump(phone, t);
  } else if (command == "shot") {
    need(t, 2);
    // A path starting with / is kept as given; any other path is placed under shots_dir_.
    const std::string path = t[1].text.front() == '/' ? t[1].text : shots_dir_ + "/" + t[1].text;
    step.act = [&phone, path] {
      // Prints the failure on standard error when there are no screens or no picture was written.
      if (!phone.screens() || !phone.screens()->shot(path)) std::cerr << "shot: no picture written\n";
    };
  } else if (command == "quit") {
    need(t, 1);
    // A `quit` step has no action; perform handles it by its kind.
    step.kind = Step::Kind::quit;
  } else {
    throw BadLine{"unknown command " + command};
  }
  return step;
}

}  // namespace phonesim
