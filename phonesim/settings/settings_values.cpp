/*
 * Reads, describes and writes one record's value according to its kind: number, on/off, choice or
 * text. shown_value and accepted_values make text for listings and messages. put_value parses what
 * a person wrote and stores it in place at value_offset, and refuses with a message built from
 * accepted_values. number_of is the shared parser for decimal and 0x hex numbers.
 */
#include "phonesim/settings/settings_values.h"

#include <algorithm>
#include <optional>

namespace phonesim::settings {

namespace {

std::string quoted_text(const std::string& phone_text, CodePage page) {
  return "\"" + to_utf8(phone_text, page) + "\"";
}

}  // namespace

std::optional<std::uint32_t> number_of(const std::string& text) {
  // "0x" alone is not hex, since its size is 2: it goes on as decimal and fails on the "x".
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Ten digits keep the 64-bit sum from wrapping, for either 9999999999 or 0xFFFFFFFFFF; the check
  // below then refuses anything beyond 32 bits.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
  }
  if (value > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

namespace {

bool same_ignoring_latin_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII a to z is folded; code-page letters above 0x7F are compared as they are.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    return fold(x) == fold(y);
  });
}

// The text field's bytes up to its zero; a field the file left without one is shown whole.
std::string text_value(std::span<const std::uint8_t> bytes, const Record& record) {
  // At most max + 1 bytes are read, so the fill bytes after the field are never shown.
  const auto field = bytes.subspan(record.value_offset, std::min<std::size_t>(record.value_size, record.max + 1ull));
  return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

[[noreturn]] void refuse(const Record& record, const std::string& written, CodePage page) {
  throw SettingsError("\"" + to_utf8(record.label, page) + "\" takes " + accepted_values(record, page) + ", not \"" +
                      written + "\"");
}

}  // namespace

std::string shown_value(std::span<const std::uint8_t> bytes, const Record& record, CodePage page) {
  switch (record.kind) {
    case kNumber:
      return std::to_string(word_at(bytes, record.value_offset));
    case kOnOff: {
      const std::uint32_t value = word_at(bytes, record.value_offset);
      return value == 0 ? "off" : value == 1 ? "on" : std::to_string(value);
    }
    case kChoice: {
      const std::uint32_t value = word_at(bytes, record.value_offset);
      // The stored word is min plus the name's index, so min 1 with value 3 shows the third name.
      // A value below min, or past the names, is shown as its number.
      const std::uint64_t index = std::uint64_t{value} - record.min;
      if (value >= record.min && index < record.choices.size()) return quoted_text(record.choices[index], page);
      return std::to_string(value);
    }
    case kText:
      return quoted_text(text_value(bytes, record), page);
    default:
      return "";
  }
}

std::string accepted_values(const Record& record, CodePage page) {
  switch (record.kind) {
    case kNumber:
      if (record.max == kNoUpperLimit) return std::to_string(record.min) + " and up";
      return std::to_string(record.min) + " to " + std::to_string(record.max);
    case kOnOff:
      return "on or off";
    case kChoice: {
      if (record.choices.empty()) return "no value: it offers no choices";
      std::string names;
      // Each name is listed with the number that selects it, which is min plus its place.
      for (std::size_t n = 0; n < record.choices.size(); ++n)
        names += (n ? ", " : "") + std::to_string(std::uint64_t{record.min} + n) + " " +
                 quoted_text(record.choices[n], page);
      return names;
    }
    case kText:
      return "a text of at most " + std::to_string(record.max) + " bytes in code page " + code_page_name(page);
    default:
      return "no value: it is a level";
  }
}

void put_value(std::span<std::uint8_t> bytes, const Record& record, const std::string& written, CodePage page) {
  switch (record.kind) {
    case kNumber: {
      const auto value = number_of(written);
      // min and max bound the number inclusively; with kNoUpperLimit as max, only min limits it.
      if (!value || *value < record.min || *value > record.max) refuse(record, written, page);
      put_word(bytes, record.value_offset, *value);
      return;
    }
    case kOnOff:
      if (written != "on" && written != "off") refuse(record, written, page);
      // Only 1 or 0 is ever written, although shown_value shows any other stored word as a number.
      put_word(bytes, record.value_offset, written == "on" ? 1 : 0);
      return;
    case kChoice: {
      // A name first: Kestrin's modes are named "26" and "104", which are no numbers of its choice.
      std::string name;
      std::optional<std::uint64_t> value;
      if (to_phone_text(written, page, name)) {
        // The first loop looks through every name for an exact byte match before the second loop
        // tries matches that differ only in Latin case, so an exact match always wins.
        for (std::size_t n = 0; n < record.choices.size() && !value; ++n)
          if (record.choices[n] == name) value = std::uint64_t{record.min} + n;
        for (std::size_t n = 0; n < record.choices.size() && !value; ++n)
          if (same_ignoring_latin_case(record.choices[n], name)) value = std::uint64_t{record.min} + n;
      }
      // A number counts only when no name matched and it selects an existing name; min 1 with
      // three names accepts 1 to 3.
      if (const auto number = number_of(written);
          !value && number && *number >= record.min && *number - std::uint64_t{record.min} < record.choices.size())
        value = *number;
      if (!value) refuse(record, written, page);
      put_word(bytes, record.value_offset, static_cast<std::uint32_t>(*value));
      return;
    }
    case kText: {
      std::string text;
      // A zero inside the text would end it early, so it is refused. The limit counts the page's
      // bytes, not the UTF-8 bytes.
      if (!to_phone_text(written, page, text) || text.size() > record.max || text.find('\0') != std::string::npos)
        refuse(record, written, page);
      // The whole field up to its longest and the zero after it; the fill bytes beyond stay as they were.
      auto field = bytes.subspan(record.value_offset, record.max + std::size_t{1});
      std::fill(field.begin(), field.end(), 0);
      std::copy(text.begin(), text.end(), field.begin());
      return;
    }
    default:
      // A level, or any other kind, holds no value, so whatever was written is refused.
      refuse(record, written, page);
  }
}

}  // namespace phonesim::settings
