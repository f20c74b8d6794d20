// A settings file as its own records describe it: the 44-byte headers (kind, label, min, max) and the values after
// them, laid back to back from the first byte to the last. The file carries no layout of its own beyond these
// records, so reading them is the only check that a file is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "phonesim/core/codepages.h"

namespace phonesim::settings {

// A file that is no settings file, or a change it cannot take; the message says what and where.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The kind codes the records carry (the frame's cfg::Kind, read here from outside bytes).
enum Kind : std::uint32_t { kNumber = 1, kText = 2, kChoice = 5, kLevel = 9, kOnOff = 11 };
constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kLabelSize = 32;
constexpr std::size_t kChoiceNameSize = 32;
// A number's max that sets no upper limit.
constexpr std::uint32_t kNoUpperLimit = 0xFFFFFFFF;

struct Record {
  std::size_t offset = 0;  // of its header in the file
  std::uint32_t kind = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::string label;                // the phone's bytes, up to the first zero
  std::vector<std::string> levels;  // labels of the levels open around it, outermost first
  std::size_t value_offset = 0;
  std::size_t value_size = 0;
  std::vector<std::string> choices;  // a choice's names, the phone's bytes

  bool is_level() const { return kind == kLevel; }
  // A level record opens a level when its min is set (1), and closes one when it is 0.
  bool opens_level() const { return kind == kLevel && min != 0; }
};

// The records of `bytes`, which must add up to exactly its size.
std::vector<Record> read_records(std::span<const std::uint8_t> bytes);

// Refuses labels and choice names holding a byte that `page` gives no character: a file of another code page.
void check_code_page(const std::vector<Record>& records, CodePage page);

std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset);
void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

// The code page of the labels and choice names: Czech text of code page 1250, read as 1251, gives words of Latin
// letters with Cyrillic ones among them ("uvнtacн"), which no label of either means. Text of neither is 1251's.
CodePage code_page_of(const std::vector<Record>& records);

// The code page's text of a UTF-8 text, or false when the code page lacks one of its characters.
bool to_phone_text(const std::string& utf8, CodePage page, std::string& phone_text);
const char* code_page_name(CodePage page);
const char* kind_name(std::uint32_t kind);

}  // namespace phonesim::settings
