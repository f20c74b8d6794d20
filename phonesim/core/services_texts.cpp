// 8-bit texts, wide texts and the formatter into a wide text.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <cstring>

#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"
#include "phonesim/core/wide_text.h"

namespace phonesim {

namespace {

// A wide text holds this many characters at most: no conversion, and no formatted text, needs more. Widths and
// precisions beyond it are held to it, so a call costs what it can show, never what an argument asks for.
constexpr int kMostCharacters = 0xFFFF;

// A number of the format text, held to kMostCharacters; `f` moves past its digits.
int format_number(const char*& f) {
  int value = 0;
  for (; *f >= '0' && *f <= '9'; ++f) value = std::min(value * 10 + (*f - '0'), kMostCharacters);
  return value;
}

// printf's conversions on the firmware's word arguments, with "%t" for an 8-bit text and "%w" for a wide text.
std::u16string format(Phone& phone, const Args& a, const char* format_text, unsigned first) {
  std::u16string out;
  unsigned next = first;
  for (const char* f = format_text; *f && out.size() < kMostCharacters; ++f) {
    if (*f != '%') {
      out += to_utf16(std::string_view(f, 1));
      continue;
    }
    std::string conversion = "%";
    ++f;
    while (*f && std::strchr("-+ 0#", *f)) conversion += *f++;
    // A negative width from "*" is the '-' flag; a negative precision counts as none, as in C.
    int width = 0;
    if (*f == '*') {
      width = std::clamp(a.i32(next++), -kMostCharacters, kMostCharacters);
      ++f;
    } else {
      width = format_number(f);
    }
    if (width) conversion += std::to_string(width);
    std::optional<int> precision;
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        const std::int32_t given = a.i32(next++);
        if (given >= 0) precision = std::min(given, kMostCharacters);
        ++f;
      } else {
        precision = format_number(f);
      }
      if (precision) conversion += "." + std::to_string(*precision);
    }
    while (*f == 'l' || *f == 'h') ++f;
    auto printed = [&](char kind, auto value) {
      std::string piece(static_cast<std::size_t>(std::abs(width)) + precision.value_or(0) + 32, '\0');
      const int n = std::snprintf(piece.data(), piece.size(), (conversion + kind).c_str(), value);
      piece.resize(static_cast<std::size_t>(std::max(n, 0)));
      return to_utf16(piece);
    };
    switch (*f) {
      case 'd':
      case 'i': out += printed('d', a.i32(next++)); break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': out += printed(*f, a.u32(next++)); break;
      case 'c': out += to_utf16(std::string(1, static_cast<char>(a[next++]))); break;
      case 's':
      case 't': {
        std::string piece(a.text(next++));
        if (precision) piece = piece.substr(0, static_cast<std::size_t>(*precision));
        out += to_utf16(piece);
        break;
      }
      case 'w': {
        out += wide_text_read(phone, a[next++]);
        break;
      }
      case '%': out += u'%'; break;
      case 0: return out;
      default: out += u'%'; out += static_cast<char16_t>(*f);
    }
  }
  return out;
}

}  // namespace

void register_text_services(Phone& phone) {
  phone.add_service(0x1A, [](Phone&, const Args& a) {
    const char* src = a.text(1);
    const std::size_t n = std::strlen(src) + 1;
    std::memmove(a.out(0, n), src, n);
    return a[0];
  });
  phone.add_service(0x1B, [](Phone&, const Args& a) { return word{std::strlen(a.text(0))}; });
  phone.add_service(0x116, [](Phone&, const Args& a) {
    const std::size_t n = a[2];
    if (n == 0) return a[0];
    char* dst = a.out<char>(0, n);
    const char* src = a.text(1);
    // As strncpy, but the text may overlap where it goes (as strcpy's may): what was there is what arrives.
    const std::size_t length = strnlen(src, n);
    std::memmove(dst, src, length);
    std::memset(dst + length, 0, n - length);
    return a[0];
  });
  phone.add_service(0x18, [](Phone&, const Args& a) {
    const char* text = a.text(0);
    const char* found = std::strchr(text, static_cast<char>(a[1]));
    return found ? a[0] + static_cast<word>(found - text) : word{0};
  });
  phone.add_service(0x125, [](Phone& p, const Args& a) {
    return wide_text_new(p, static_cast<std::uint16_t>(a[0]));
  });
  phone.add_service(0x129, [](Phone& p, const Args& a) {
    // A wide text another image made is its to free: freeing it here would fault that image later.
    bool found = false;
    const Image* owner = p.heap.owner(a[0], found);
    if (owner && p.caller() && owner != p.caller()) p.fail("free of another image's wide text");
    if (a[0]) wide_text_free(p, a[0]);
    return word{0};
  });
  phone.add_service(0x124, [](Phone& p, const Args& a) {
    const std::u16string text = format(p, a, a.text(1), 2);
    return word{wide_text_write(p, a[0], text)};
  });
  phone.add_service(0xA3, [](Phone& p, const Args& a) {
    const std::size_t max = a[2];
    std::string text = from_utf16(wide_text_read(p, a[0]));
    if (text.size() > max) text.resize(max);
    char* out = a.out<char>(1, text.size() + 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return word{text.size()};
  });
  phone.add_service(0x16C, [](Phone& p, const Args& a) {
    std::string text = a.text(1);
    if (text.size() > a[2]) text.resize(a[2]);
    return word{wide_text_write(p, a[0], to_utf16(text))};
  });
}

}  // namespace phonesim
