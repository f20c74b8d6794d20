// The editor's two acts on a settings file's bytes: showing every record, and setting values by label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/settings/settings_records.h"

namespace phonesim::settings {

// One record a line, each level's records indented under it: kind, label, value and what the value may be.
std::string listing(std::span<const std::uint8_t> bytes, const std::vector<Record>& records, CodePage page);

// `LABEL=VALUE`, split at its first "=".
struct Assignment {
  std::string key;
  std::string value;
};
// Throws a SettingsError for a text without "=" or with nothing before it.
Assignment assignment_of(const std::string& text);

// Sets each value in turn on `bytes` (whose records are `records`) and returns one `"KEY"=VALUE` for each, with the
// value as shown. On any error `bytes` is left as it was.
std::vector<std::string> apply(std::vector<std::uint8_t>& bytes, const std::vector<Record>& records,
                               const std::vector<Assignment>& assignments, CodePage page);

}  // namespace phonesim::settings
