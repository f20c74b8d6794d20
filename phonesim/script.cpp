#include "phonesim/script.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "phonesim/core/codepages.h"
#include "phonesim/extended_regex.h"

namespace phonesim {

namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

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
        if (i >= line.size()) throw BadLine{"unterminated quoted text"};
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
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::uint64_t number(const std::string& text) {
  try {
    std::size_t used = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::uint64_t value = std::stoull(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    if (used != text.size() - (hex ? 2 : 0)) throw BadLine{};
    return value;
  } catch (...) {
    throw BadLine{"not a number: " + text};
  }
}

std::int64_t signed_number(const std::string& text) {
  if (!text.empty() && text[0] == '-') return -static_cast<std::int64_t>(number(text.substr(1)));
  return static_cast<std::int64_t>(number(text));
}

int key_code(const std::string& key) {
  static const std::pair<const char*, int> names[] = {{"lsoft", 1},   {"rsoft", 4},    {"up", 0x3B}, {"down", 0x3C},
                                                      {"left", 0x3D}, {"right", 0x3E}, {"ok", 26}};
  for (const auto& [name, code] : names)
    if (key == name) return code;
  if (key.size() == 1 && (std::isdigit(static_cast<unsigned char>(key[0])) || key[0] == '*' || key[0] == '#'))
    return key[0];
  return static_cast<int>(number(key));
}

void need(const std::vector<Token>& t, std::size_t count) {
  if (t.size() != count) throw BadLine{"'" + t[0].text + "' takes " + std::to_string(count - 1) + " argument(s)"};
}

std::int64_t parse_date(const std::string& day, const std::string& time) {
  std::tm tm{};
  int seconds = 0;
  if (std::sscanf(day.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3 ||
      std::sscanf(time.c_str(), "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &seconds) < 2)
    throw BadLine{"date is YYYY-MM-DD HH:MM[:SS]"};
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_sec = seconds;
  return timegm(&tm);
}

void dump_file(Phone& phone, const std::string& path) {
  auto host = phone.disks.host_path(from_utf8(path));
  std::error_code error;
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

bool is_expect(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string::npos && line.compare(first, 6, "expect") == 0 &&
         (line.size() == first + 6 || std::isspace(static_cast<unsigned char>(line[first + 6])));
}

// The rest of the line after the command word: a pattern keeps its blanks.
std::string rest_of(const std::string& text, std::size_t after) {
  const auto start = text.find_first_not_of(" \t", after);
  return start == std::string::npos ? "" : text.substr(start);
}

}  // namespace

Script::Script(Phone& phone, std::string shots_dir) : phone_(phone), shots_dir_(std::move(shots_dir)) {}

// The phone outlives a script (the fuzzer runs many on one phone): the log must stop calling this one.
Script::~Script() {
  if (!nevers_.empty()) phone_.log.set_watcher(nullptr);
}

void Script::watch(const std::string& printed) {
  if (broken_) return;
  for (const Never& never : nevers_)
    if (never.regex->found_in(printed)) {
      broken_ = never.pattern;
      return;
    }
}

// Phone time stops at the line a `never` caught, so the log ends where the fault showed.
void Script::run_phone(std::uint64_t ticks) {
  phone_.run(ticks, [this] { return broken_.has_value(); });
}

Script::Status Script::run(std::istream& in, const std::string& source_name) {
  std::string text;
  int number_of_line = 0;
  while (std::getline(in, text)) {
    ++number_of_line;
    // After `quit` the phone is gone; only the checks of what it printed still run.
    if (quit_ && !is_expect(text)) continue;
    const Status status = line(text, number_of_line);
    if (status == kBadLine) std::cerr << source_name << ":" << number_of_line << ": bad line\n";
    if (status != kOk) return status;
  }
  return kOk;
}

Script::Status Script::line(const std::string& raw, int line_number) {
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return kOk;
  try {
    const std::string command = text.substr(first, text.find_first_of(" \t", first) - first);
    if (command == "expect") {
      const std::string pattern = rest_of(text, first + 6);
      const ExtendedRegex regex(pattern);
      if (regex.refusal()) throw BadLine{regex.refusal()};
      if (phone_.log.match_pending([&](const std::string& printed) { return regex.found_in(printed); })) return kOk;
      phone_.log.flush();
      std::cerr << "expect failed: " << pattern << "\n";
      std::cout << "expect failed: " << pattern << std::endl;
      return kExpectFailed;
    }
    if (command == "never") {
      Never never{rest_of(text, first + 5), nullptr};
      never.regex = std::make_unique<ExtendedRegex>(never.pattern);
      if (never.regex->refusal()) throw BadLine{never.regex->refusal()};
      if (nevers_.empty()) phone_.log.set_watcher([this](const std::string& printed) { watch(printed); });
      nevers_.push_back(std::move(never));
      return kOk;
    }
    const auto t = tokens_of(text);
    if (command == "start") {
      if (t.size() < 2 || t.size() > 3) throw BadLine{"start NAME [ARG]"};
      phone_.start(t[1].text, t.size() == 3 ? std::optional<std::string>(t[2].text) : std::nullopt);
    } else if (command == "run") {
      need(t, 2);
      run_phone(number(t[1].text));
    } else if (command == "key") {
      need(t, 3);
      const int event = t[1].text == "press" ? 403 : t[1].text == "release" ? 404 : t[1].text == "repeat" ? 405 : 0;
      if (!event) throw BadLine{"key press|release|repeat K"};
      phone_.key(event, key_code(t[2].text));
    } else if (command == "tap") {
      need(t, 2);
      const int code = key_code(t[1].text);
      phone_.key(403, code);
      run_phone(1);
      phone_.key(404, code);
      run_phone(1);
    } else if (command == "type") {
      need(t, 2);
      phone_.type(utf8_to_utf16(t[1].text));
    } else if (command == "send") {
      need(t, 4);
      const int message = static_cast<int>(signed_number(t[1].text));
      const auto sub = static_cast<fw::word>(signed_number(t[2].text));
      if (t[3].quoted)
        phone_.send_from_outside(message, sub, 0, t[3].text);
      else
        phone_.send_from_outside(message, sub, static_cast<fw::word>(signed_number(t[3].text)), std::nullopt);
    } else if (command == "set") {
      if (t.size() < 3) throw BadLine{"set WHAT VALUE"};
      const std::string& what = t[1].text;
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
        phone_.devices.profile = static_cast<int>(value);
      } else if (what == "battery") {
        phone_.devices.battery = static_cast<std::uint16_t>(percent());
      } else if (what == "load") {
        phone_.devices.load = percent();
      } else if (what == "status") {
        need(t, 3);
        phone_.devices.status = static_cast<std::uint32_t>(signed_number(t[2].text));
      } else if (what == "call") {
        need(t, 3);
        const std::string& state = t[2].text;
        if (state == "ringing") phone_.devices.call = Devices::Call::ringing;
        else if (state == "active") phone_.devices.call = Devices::Call::active;
        else if (state == "none") phone_.devices.call = Devices::Call::none;
        else throw BadLine{"set call ringing|active|none"};
      } else if (what == "date") {
        if (t.size() != 4) throw BadLine{"set date YYYY-MM-DD HH:MM[:SS]"};
        phone_.set_date(parse_date(t[2].text, t[3].text));
      } else if (what == "card") {
        need(t, 3);
        if (t[2].text != "in" && t[2].text != "out") throw BadLine{"set card in|out"};
        if (!phone_.disks.has_card()) throw BadLine{"the phone has no card folder (--disk4)"};
        phone_.disks.set_card(t[2].text == "in");
      } else {
        throw BadLine{"unknown setting " + what};
      }
    } else if (command == "entry") {
      need(t, 3);
      std::string digits = t[1].text;
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
      const auto address = number("0x" + digits);
      if (address > 0xFFFFFFFFull) throw BadLine{"address wider than 32 bits"};
      phone_.declare_entry(static_cast<std::uint32_t>(address), t[1].text, t[2].text);
    } else if (command == "fail") {
      need(t, 3);
      if (t[1].text == "alloc") {
        phone_.heap.fail_at(static_cast<unsigned>(number(t[2].text)));
      } else if (t[1].text == "write") {
        if (t[2].text == "all") {
          phone_.disks.fail_all_writes(true);
        } else if (t[2].text == "none") {
          phone_.disks.fail_all_writes(false);
          phone_.disks.fail_write(0);
        } else {
          phone_.disks.fail_write(static_cast<unsigned>(number(t[2].text)));
        }
      } else {
        throw BadLine{"fail alloc N | fail write N|all|none"};
      }
    } else if (command == "dump") {
      if (t.size() < 2) throw BadLine{"dump screen|tasks|heap|cpu|file PATH"};
      if (t[1].text == "screen") {
        need(t, 2);
        if (phone_.screens()) {
          phone_.screens()->dump(phone_.log);
        } else {
          phone_.log.raw("| none \"\"");
          phone_.log.raw("| soft \"\" \"\"");
        }
      } else if (t[1].text == "tasks") {
        need(t, 2);
        for (const auto& task : phone_.tasks.all())
          phone_.log.raw("| " + std::to_string(task.id) + " " + phonesim::quoted(utf16_to_utf8(task.name)));
      } else if (t[1].text == "heap") {
        need(t, 2);
        const Heap::Usage usage = phone_.heap.usage();
        phone_.log.raw("| heap " + std::to_string(usage.bytes) + " " + std::to_string(usage.blocks) + " " +
                       std::to_string(usage.peak_bytes));
      } else if (t[1].text == "cpu") {
        need(t, 2);
        for (const auto& placed : phone_.processor().placed())
          phone_.log.raw("| " + placed.name + " " + placed.instructions);
      } else if (t[1].text == "file") {
        need(t, 3);
        dump_file(phone_, t[2].text);
      } else {
        throw BadLine{"dump screen|tasks|heap|cpu|file PATH"};
      }
    } else if (command == "shot") {
      need(t, 2);
      const std::string path = t[1].text.front() == '/' ? t[1].text : shots_dir_ + "/" + t[1].text;
      if (!phone_.screens() || !phone_.screens()->shot(path)) std::cerr << "shot: no picture written\n";
    } else if (command == "quit") {
      need(t, 1);
      phone_.quit();
      quit_ = true;
    } else {
      throw BadLine{"unknown command " + command};
    }
  } catch (const BadLine& bad) {
    std::cerr << "line " << line_number << ": " << bad.why << "\n";
    return kBadLine;
  }
  if (broken_) {
    phone_.log.flush();
    std::cerr << "never failed: " << *broken_ << "\n";
    std::cout << "never failed: " << *broken_ << std::endl;
    return kExpectFailed;
  }
  return kOk;
}

}  // namespace phonesim
