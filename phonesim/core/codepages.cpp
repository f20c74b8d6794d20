#include "phonesim/core/codepages.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>


namespace phonesim {

namespace {

// How the input of a conversion is cut into characters (see character_length).
constexpr std::size_t kByte = 1;
constexpr std::size_t kUtf16 = 2;
constexpr std::size_t kUtf8 = 8;

const char* iconv_name(CodePage page) { return page == CodePage::cp1250 ? "CP1250" : "CP1251"; }

// Converts with iconv; a character the target lacks, or a broken input sequence, becomes `replacement` and the
// conversion goes on.
// Opening a conversion costs far more than running one: each pair is opened once and reset before use.
// Bytes of the character at `s`: a UTF-8 sequence by its lead byte, a UTF-16 unit or surrogate pair, else one.
std::size_t character_length(const char* s, std::size_t left, std::size_t in_unit) {
  if (in_unit == kUtf16) return left >= 4 && (static_cast<unsigned char>(s[1]) & 0xFC) == 0xD8 ? 4 : 2;
  if (in_unit != kUtf8) return 1;
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  for (std::size_t i = 1; i < length; ++i)
    if (i >= left || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  return length;
}

struct Converters {
  std::map<std::pair<std::string, std::string>, iconv_t> open;
  ~Converters() {
    for (auto& [names, cd] : open)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

iconv_t converter(const char* from, const char* to) {
  static Converters converters;
  auto [it, fresh] = converters.open.try_emplace({from, to}, reinterpret_cast<iconv_t>(-1));
  if (fresh) it->second = iconv_open(to, from);
  if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
  return it->second;
}

std::string convert(std::string_view in, const char* from, const char* to, std::string_view replacement,
                    std::size_t in_unit) {
  iconv_t cd = converter(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: skip the character the target lacks, or one byte of a broken sequence.
    const std::size_t skip = std::min(character_length(src, src_left, in_unit), src_left);
    src += skip;
    src_left -= skip;
    if (dst_left < replacement.size()) {
      const std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2 + replacement.size());
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    for (char c : replacement) *dst++ = c, --dst_left;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string u16_bytes(std::u16string_view wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

std::u16string from_u16_bytes(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

}  // namespace

std::string to_utf8(std::string_view phone_text, CodePage page) {
  return convert(phone_text, iconv_name(page), "UTF-8", "?", kByte);
}
std::string from_utf8(std::string_view utf8, CodePage page) {
  return convert(utf8, "UTF-8", iconv_name(page), "?", kUtf8);
}
std::u16string utf8_to_utf16(std::string_view utf8) {
  return from_u16_bytes(convert(utf8, "UTF-8", "UTF-16LE", std::string("?\0", 2), kUtf8));
}
std::string utf16_to_utf8(std::u16string_view wide) { return convert(u16_bytes(wide), "UTF-16LE", "UTF-8", "?", kUtf16); }
std::u16string to_utf16(std::string_view phone_text, CodePage page) {
  return from_u16_bytes(convert(phone_text, iconv_name(page), "UTF-16LE", std::string("?\0", 2), kByte));
}
std::string from_utf16(std::u16string_view wide, CodePage page) {
  return convert(u16_bytes(wide), "UTF-16LE", iconv_name(page), "?", kUtf16);
}

}  // namespace phonesim
