// A record's value as the editor shows it and as a person writes it: numbers in decimal (or 0x hex), a choice by
// its name or its number, on/off as on or off, a text in quotes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "phonesim/settings/settings_records.h"

namespace phonesim::settings {

// A number as a person writes one, in decimal or with 0x in hex; nothing for any other text or one over 32 bits.
std::optional<std::uint32_t> number_of(const std::string& text);
// The value shown: `1000`, `on`, `"Auto"`, `"A0123456"`; a value that no choice stands for as its number.
std::string shown_value(std::span<const std::uint8_t> bytes, const Record& record, CodePage page);
// What the record takes: `0 to 100`, `100 and up`, `0 "Auto", 1 "26"`, `at most 8 bytes`, `on or off`.
std::string accepted_values(const Record& record, CodePage page);
// Writes `written` (UTF-8) as the record's value; a value the record does not take is a SettingsError that says
// what it takes. Only the value's own bytes change.
void put_value(std::span<std::uint8_t> bytes, const Record& record, const std::string& written, CodePage page);

}  // namespace phonesim::settings
