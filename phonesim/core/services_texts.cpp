// 8-bit texts, wide texts and the formatter into a wide text.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "phonesim/core/codepages.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"
#include "phonesim/core/wide_text.h"

namespace phonesim {

namespace {

// printf's conversions on the firmware's word arguments, with "%t" for an 8-bit text and "%w" for a wide text.
std::u16string format(const Args& a, const char* format_text, unsigned first) {
  std::u16string out;
  unsigned next = first;
  for (const char* f = format_text; *f; ++f) {
    if (*f != '%') {
      out += to_utf16(std::string_view(f, 1));
      continue;
    }
    std::string conversion = "%";
    ++f;
    while (*f && std::strchr("-+ 0#", *f)) conversion += *f++;
    while (*f && ((*f >= '0' && *f <= '9') || *f == '*' || *f == '.')) {
      if (*f == '*') {
        conversion += std::to_string(a.i32(next++));
        ++f;
      } else {
        conversion += *f++;
      }
    }
    while (*f == 'l' || *f == 'h') ++f;
    char buffer[64];
    switch (*f) {
      case 'd':
      case 'i':
        std::snprintf(buffer, sizeof buffer, (conversion + "d").c_str(), a.i32(next++));
        out += to_utf16(buffer);
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        std::snprintf(buffer, sizeof buffer, (conversion + *f).c_str(), a.u32(next++));
        out += to_utf16(buffer);
        break;
      case 'c': out += to_utf16(std::string(1, static_cast<char>(a[next++]))); break;
      case 's':
      case 't': {
        const char* text = a.text(next++);
        std::string piece(text);
        const auto dot = conversion.find('.');
        if (dot != std::string::npos) {
          // "%.s" is a precision of 0; a negative one (from "*") counts as none, as does one too large to hold.
          std::size_t precision = 0;
          const char* digits = conversion.c_str() + dot + 1;
          const auto parsed = std::from_chars(digits, conversion.c_str() + conversion.size(), precision);
          if (*digits != '-' && parsed.ec != std::errc::result_out_of_range) piece = piece.substr(0, precision);
        }
        out += to_utf16(piece);
        break;
      }
      case 'w': {
        out += wide_text_read(Phone::current(), a[next++]);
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
    std::memmove(a.ptr(0, n), src, n);
    return a[0];
  });
  phone.add_service(0x1B, [](Phone&, const Args& a) { return word{std::strlen(a.text(0))}; });
  phone.add_service(0x116, [](Phone&, const Args& a) {
    const std::size_t n = a[2];
    if (n == 0) return a[0];
    char* dst = a.ptr<char>(0, n);
    const char* src = a.text(1);
    std::strncpy(dst, src, n);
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
    if (a[0]) wide_text_free(p, a[0]);
    return word{0};
  });
  phone.add_service(0x124, [](Phone&, const Args& a) {
    const std::u16string text = format(a, a.text(1), 2);
    return word{wide_text_write(Phone::current(), a[0], text)};
  });
  phone.add_service(0xA3, [](Phone&, const Args& a) {
    const std::size_t max = a[2];
    std::string text = from_utf16(wide_text_read(Phone::current(), a[0]));
    if (text.size() > max) text.resize(max);
    char* out = a.ptr<char>(1, text.size() + 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return word{text.size()};
  });
  phone.add_service(0x16C, [](Phone&, const Args& a) {
    std::string text = a.text(1);
    if (text.size() > a[2]) text.resize(a[2]);
    return word{wide_text_write(Phone::current(), a[0], to_utf16(text))};
  });
}

}  // namespace phonesim
