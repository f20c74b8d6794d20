// Texts the phone shows are stored in its 8-bit code pages: Windows code page 1251 for Russian, 1250 for Czech.
// The sources are UTF-8; these conversions run while compiling and put the phone's bytes into the image, so a text
// that does not fit its code page or its field stops the build.
#pragma once

#include <array>
#include <cstddef>

namespace cp {

namespace detail {
// Deliberately not constexpr and never defined: a conversion that reaches one of these cannot be a constant, and
// the compiler names the reason.
void no_such_character_in_code_page_1251();
void no_such_character_in_code_page_1250();
void text_too_long_for_its_field();

constexpr char32_t decode(const char* s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return s[i++] & 0x7F;
  if ((b & 0xE0) == 0xC0) {
    const char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    i += 2;
    return c;
  }
  const char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                     (static_cast<unsigned char>(s[i + 2]) & 0x3F);
  i += 3;
  return c;
}

constexpr unsigned char to_1251(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x410 && c <= 0x44F) return static_cast<unsigned char>(c - 0x410 + 0xC0);
  if (c == 0x401) return 0xA8;  // Ё
  if (c == 0x451) return 0xB8;  // ё
  no_such_character_in_code_page_1251();
  return 0;
}

// The Czech letters of code page 1250.
constexpr unsigned char to_1250(char32_t c) {
  constexpr struct { char32_t u; unsigned char b; } table[] = {
      {U'á', 0xE1}, {U'č', 0xE8}, {U'ď', 0xEF}, {U'é', 0xE9}, {U'ě', 0xEC}, {U'í', 0xED}, {U'ň', 0xF2},
      {U'ó', 0xF3}, {U'ř', 0xF8}, {U'š', 0x9A}, {U'ť', 0x9D}, {U'ú', 0xFA}, {U'ů', 0xF9}, {U'ý', 0xFD},
      {U'ž', 0x9E}, {U'Á', 0xC1}, {U'Č', 0xC8}, {U'Ď', 0xCF}, {U'É', 0xC9}, {U'Ě', 0xCC}, {U'Í', 0xCD},
      {U'Ň', 0xD2}, {U'Ó', 0xD3}, {U'Ř', 0xD8}, {U'Š', 0x8A}, {U'Ť', 0x8D}, {U'Ú', 0xDA}, {U'Ů', 0xD9},
      {U'Ý', 0xDD}, {U'Ž', 0x8E}};
  if (c < 0x80) return static_cast<unsigned char>(c);
  for (const auto& e : table)
    if (e.u == c) return e.b;
  no_such_character_in_code_page_1250();
  return 0;
}

template <std::size_t Out, std::size_t N, typename Map>
constexpr std::array<char, Out> convert(const char (&utf8)[N], Map map) {
  std::array<char, Out> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < N && utf8[i] != 0;) {
    if (o == Out) {
      text_too_long_for_its_field();
      break;
    }
    out[o++] = static_cast<char>(map(decode(utf8, i)));
  }
  return out;
}
}  // namespace detail

// A zero-terminated text in code page 1251, in an array as long as the UTF-8 source (never shorter).
template <std::size_t N>
consteval std::array<char, N> cp1251(const char (&utf8)[N]) {
  return detail::convert<N>(utf8, detail::to_1251);
}
template <std::size_t N>
consteval std::array<char, N> cp1250(const char (&utf8)[N]) {
  return detail::convert<N>(utf8, detail::to_1250);
}

// A fixed field of `Out` bytes, zero-padded, with no room kept for a terminating zero (a 32-byte label may fill
// its field).
template <std::size_t Out, std::size_t N>
consteval std::array<char, Out> field1251(const char (&utf8)[N]) {
  return detail::convert<Out>(utf8, detail::to_1251);
}
template <std::size_t Out, std::size_t N>
consteval std::array<char, Out> field1250(const char (&utf8)[N]) {
  return detail::convert<Out>(utf8, detail::to_1250);
}

}  // namespace cp
