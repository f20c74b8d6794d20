// Settings files laid out record by record, for the editor's tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonesim::settings::testing {

class Bytes {
 public:
  Bytes& word(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  // A zero-padded field of `size` bytes holding the phone's bytes `text`.
  Bytes& field(const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
  }
  Bytes& header(std::uint32_t kind, const std::string& label, std::uint32_t min, std::uint32_t max) {
    return word(kind).field(label, 32).word(min).word(max);
  }
  Bytes& number(const std::string& label, std::uint32_t min, std::uint32_t max, std::uint32_t value) {
    return header(1, label, min, max).word(value);
  }
  Bytes& text(const std::string& label, std::uint32_t longest, const std::string& value) {
    return header(2, label, 0, longest).field(value, (longest + 1 + 3) / 4 * 4);
  }
  Bytes& choice(const std::string& label, std::uint32_t min, std::uint32_t value,
                const std::vector<std::string>& names) {
    header(5, label, min, static_cast<std::uint32_t>(names.size())).word(value);
    for (const std::string& name : names) field(name, 32);
    return *this;
  }
  Bytes& on_off(const std::string& label, std::uint32_t value) { return header(11, label, 0, 2).word(value); }
  Bytes& begins(const std::string& label) { return header(9, label, 1, 0); }
  Bytes& ends() { return header(9, "", 0, 0); }

  std::vector<std::uint8_t> bytes;
};

// Kestrin's layout in small: two levels that share the label "Mode", a stray level end as Tolvane's block begins
// with, a label with a trailing blank as Pellmark's, and a text as Drennow's.
inline std::vector<std::uint8_t> sample_file() {
  return Bytes()
      .ends()
      .on_off("Show Welcome Message", 1)
      .begins("Profile1")
      .choice("Mode", 0, 0, {"Auto", "26", "104", "Smart"})
      .ends()
      .begins("Profile2")
      .choice("Mode", 0, 3, {"Auto", "26", "104", "Smart"})
      .number("Low akku (0 if off)", 0, 100, 0)
      .ends()
      .number("Obnov. interval ", 100, 0xFFFFFFFF, 1000)
      .choice("Profile", 1, 4, {"1", "2", "3", "4", "5", "6", "7", "8"})
      .text("Drennow entry", 8, "")
      .bytes;
}

}  // namespace phonesim::settings::testing
