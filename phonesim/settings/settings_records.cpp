/*
 * Parses a settings file's bytes into Records, and holds the helpers the other settings code
 * shares: little-endian words, code page checks and names. read_records walks the headers back to
 * back and sizes each value from its kind and max. It keeps a stack of open levels, so each record
 * knows the labels around it. code_page_of guesses 1250 or 1251 from the text itself, and
 * check_code_page refuses text that does not survive a round trip through a page.
 */
#include "phonesim/settings/settings_records.h"

#include <algorithm>

namespace phonesim::settings {

namespace {

// Stops at the first zero or at the field's end, so a label filling all 32 bytes without a zero is
// kept whole.
std::string zero_ended(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(field.begin(), end);
}

std::string where(std::size_t index, std::size_t offset) {
  return "record " + std::to_string(index + 1) + " (byte " + std::to_string(offset) + ")";
}

// The bytes after the header a record of this kind holds; 64 bits so that no max from a file can wrap it.
std::uint64_t value_size(std::uint32_t kind, std::uint32_t max) {
  switch (kind) {
    case kNumber:
    case kOnOff:
      return 4;
    case kText:  // max + 1 bytes with the zero, filled up to a 4-byte boundary
      // For example, max 10 needs 10 + 1 = 11 bytes, which rounds to 12; a max of 0xFFFFFFFF stays
      // exact in 64 bits.
      return (std::uint64_t{max} + 1 + 3) / 4 * 4;
    case kChoice:
      // A 4-byte word, then max names of 32 bytes each; max 3 gives 4 + 96 = 100 bytes.
      return 4 + std::uint64_t{max} * kChoiceNameSize;
    default:
      // Levels carry no value. Unknown kinds never get here, because read_records refuses them
      // first.
      return 0;
  }
}

bool known_kind(std::uint32_t kind) {
  return kind == kNumber || kind == kText || kind == kChoice || kind == kLevel || kind == kOnOff;
}

}  // namespace

std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Reads a little-endian word whatever the host's byte order is. The caller must make sure four
  // bytes exist from offset.
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 | std::uint32_t{bytes[offset + 2]} << 16 |
         std::uint32_t{bytes[offset + 3]} << 24;
}

void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<Record> read_records(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw SettingsError("an empty file holds no settings records");
  std::vector<Record> records;
  std::vector<std::string> open;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const std::size_t left = bytes.size() - offset;
    // Checked before any header field is read, so that word_at and subspan stay inside the bytes.
    if (left < kHeaderSize)
      throw SettingsError("the records do not add up to the file's " + std::to_string(bytes.size()) +
                          " bytes: " + std::to_string(left) + " bytes are left after " +
                          std::to_string(records.size()) + " records, less than a record's 44-byte header");
    Record record;
    record.offset = offset;
    record.kind = word_at(bytes, offset);
    record.label = zero_ended(bytes.subspan(offset + 4, kLabelSize));
    record.min = word_at(bytes, offset + 36);
    record.max = word_at(bytes, offset + 40);
    if (!known_kind(record.kind))
      throw SettingsError(where(records.size(), offset) + " is of kind " + std::to_string(record.kind) +
                          ", which no settings file holds (1 number, 2 text, 5 choice, 9 level, 11 on/off): "
                          "not a settings file, or its records do not add up");
    const std::uint64_t size = value_size(record.kind, record.max);
    // left - kHeaderSize cannot underflow after the check above, and a huge max fails here instead
    // of wrapping.
    if (size > left - kHeaderSize)
      throw SettingsError("the records do not add up to the file's " + std::to_string(bytes.size()) +
                          " bytes: " + where(records.size(), offset) + ", a " + kind_name(record.kind) + " with max " +
                          std::to_string(record.max) + ", needs " + std::to_string(kHeaderSize + size) + " bytes and " +
                          std::to_string(left) + " are left");
    record.value_offset = offset + kHeaderSize;
    record.value_size = static_cast<std::size_t>(size);
    // The choice names are read only after the size check has passed, so all max names lie inside
    // the bytes.
    if (record.kind == kChoice)
      for (std::uint32_t n = 0; n < record.max; ++n)
        record.choices.push_back(
            zero_ended(bytes.subspan(record.value_offset + 4 + n * kChoiceNameSize, kChoiceNameSize)));
    record.levels = open;
    // A level end where none is open is a record like any other: it closes nothing.
    if (record.opens_level()) open.push_back(record.label);
    else if (record.is_level() && !open.empty()) open.pop_back();
    // The offset advances by exactly header plus value. The loop ends cleanly only when it lands
    // on the size exactly; otherwise the check on what is left throws.
    offset = record.value_offset + record.value_size;
    records.push_back(std::move(record));
  }
  return records;
}

bool to_phone_text(const std::string& utf8, CodePage page, std::string& phone_text) {
  phone_text = from_utf8(utf8, page);
  // The conversion counts only if turning it back gives the same UTF-8; a character the page lacks
  // comes back different.
  return to_utf8(phone_text, page) == utf8;
}

void check_code_page(const std::vector<Record>& records, CodePage page) {
  auto check = [&](const Record& record, const std::string& text, const char* what) {
    // A byte the page has no character for does not come back unchanged from UTF-8. The record's
    // index for the message is its distance from records.data(), which holds because the reference
    // points into records.
    if (from_utf8(to_utf8(text, page), page) != text)
      throw SettingsError(where(static_cast<std::size_t>(&record - records.data()), record.offset) + ": its " + what +
                          " holds a byte that code page " + code_page_name(page) +
                          " has no character for: a file of another code page (--codepage 1250 or 1251)");
  };
  for (const Record& record : records) {
    check(record, record.label, "label");
    for (const std::string& name : record.choices) check(record, name, "choice name");
  }
}

namespace {

bool mixes_latin_and_cyrillic(const std::u16string& text) {
  bool latin = false, cyrillic = false;
  // The appended blank ends the last word, so a mixed word at the very end is still caught.
  for (char16_t c : text + u' ') {
    const bool is_latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // The Unicode Cyrillic block, 0x400 to 0x4FF.
    const bool is_cyrillic = c >= 0x400 && c <= 0x4FF;
    if (!is_latin && !is_cyrillic) {
      if (latin && cyrillic) return true;
      latin = cyrillic = false;
    }
    latin |= is_latin;
    cyrillic |= is_cyrillic;
  }
  return false;
}

}  // namespace

CodePage code_page_of(const std::vector<Record>& records) {
  for (const Record& record : records) {
    std::vector<std::string> texts = record.choices;
    texts.push_back(record.label);
    for (const std::string& text : texts)
      if (mixes_latin_and_cyrillic(utf8_to_utf16(to_utf8(text, CodePage::cp1251)))) return CodePage::cp1250;
  }
  return CodePage::cp1251;
}

// Any page other than 1250 is named 1251.
const char* code_page_name(CodePage page) { return page == CodePage::cp1250 ? "1250" : "1251"; }

const char* kind_name(std::uint32_t kind) {
  switch (kind) {
    case kNumber:
      return "number";
    case kText:
      return "text";
    case kChoice:
      return "choice";
    case kLevel:
      return "level";
    case kOnOff:
      return "on/off";
    default:
      return "unknown";
  }
}

}  // namespace phonesim::settings
