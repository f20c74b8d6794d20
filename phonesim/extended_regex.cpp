#include "phonesim/extended_regex.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace phonesim {

namespace {

// Counts stop growing past the limit, so no sum or product can overflow.
constexpr std::uint64_t kPast = ExtendedRegex::kMostCopies + 1;
std::uint64_t sum(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kPast); }
std::uint64_t product(std::uint64_t a, std::uint64_t b) { return std::min(a * b, kPast); }

// A number of an interval, at most a few digits more than the C library takes.
bool read_count(const std::string& p, std::size_t& i, std::uint64_t& n) {
  const std::size_t first = i;
  n = 0;
  while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i])))
    n = std::min<std::uint64_t>(n * 10 + (p[i++] - '0'), kPast);
  return i > first;
}

// `{n}`, `{n,}`, `{,m}` or `{n,m}` at `i` (on the brace): how many copies of the part before it. 0: not an interval.
std::uint64_t interval_at(const std::string& p, std::size_t& i) {
  std::size_t at = i + 1;
  std::uint64_t low = 0, high = 0;
  const bool has_low = read_count(p, at, low);
  std::uint64_t copies = low;
  if (at < p.size() && p[at] == ',') {
    ++at;
    copies = read_count(p, at, high) ? high : low + 1;
  } else if (!has_low) {
    return 0;
  }
  if (at >= p.size() || p[at] != '}') return 0;
  i = at;
  return std::max<std::uint64_t>(copies, 1);
}

// Past a bracket expression that starts at `i`; a `]` first in it is one of its characters.
std::size_t past_bracket(const std::string& p, std::size_t i) {
  ++i;
  if (i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') ++i;
  while (i < p.size() && p[i] != ']') {
    if (p[i] == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
      const std::size_t close = p.find(std::string{p[i + 1], ']'}, i + 2);
      if (close == std::string::npos) return p.size();
      i = close + 2;
    } else {
      ++i;
    }
  }
  return i;  // on the closing bracket, or the end
}

}  // namespace

std::uint64_t ExtendedRegex::copies_of(const std::string& p) {
  struct Group {
    std::uint64_t alternatives = 0;  // the alternatives closed so far
    std::uint64_t sequence = 0;      // the one being read
    std::uint64_t last = 0;          // its last part, which a repetition copies
  };
  std::vector<Group> open(1);
  bool after_repetition = false;
  auto add_part = [&](std::uint64_t part) {
    open.back().sequence = sum(open.back().sequence, part);
    open.back().last = part;
    after_repetition = false;
  };
  auto repeat_last = [&](std::uint64_t copies) {
    Group& g = open.back();
    if (!g.last) add_part(1);  // nothing to repeat: the character stands for itself
    // A repetition of a repetition (`a+?`, `a*{2}`) is undefined in extended expressions, and the library's work on
    // a run of them grows beyond any count of copies: never compiled.
    if (after_repetition) g.sequence = kPast;
    after_repetition = true;
    const std::uint64_t repeated = sum(product(g.last, copies), 1);
    g.sequence = sum(g.sequence, repeated - std::min(repeated, g.last));
    g.last = repeated;
  };
  auto close_group = [&] {
    const Group inner = open.back();
    open.pop_back();
    add_part(sum(sum(inner.alternatives, inner.sequence), 1));
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    switch (p[i]) {
      case '\\': ++i; add_part(1); break;
      case '[': i = past_bracket(p, i); add_part(1); break;
      case '(': open.emplace_back(); after_repetition = false; break;
      case ')':
        if (open.size() > 1) close_group(); else add_part(1);
        break;
      case '|':
        open.back().alternatives = sum(open.back().alternatives, open.back().sequence);
        open.back().sequence = open.back().last = 0;
        after_repetition = false;
        break;
      case '*': case '?': repeat_last(1); break;
      case '+': repeat_last(2); break;
      case '{': {
        const std::uint64_t copies = interval_at(p, i);
        if (copies) repeat_last(copies); else add_part(1);
        break;
      }
      default: add_part(1);
    }
  }
  while (open.size() > 1) close_group();
  return sum(open.back().alternatives, open.back().sequence);
}

ExtendedRegex::ExtendedRegex(const std::string& pattern) {
  if (copies_of(pattern) > kMostCopies)
    refusal_ = "a pattern that repeats repetitions too often";
  else if (regcomp(&regex_, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0)
    refusal_ = "not an extended regular expression";
}

ExtendedRegex::~ExtendedRegex() {
  if (!refusal_) regfree(&regex_);
}

bool ExtendedRegex::found_in(const std::string& text) const {
  return regexec(&regex_, text.c_str(), 0, nullptr, 0) == 0;
}

}  // namespace phonesim
