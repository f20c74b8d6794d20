// Finding a record by the label a person writes. Labels are compared without the blanks they end with (Pellmark's
// "Obnov. interval " is `Obnov. interval`). A label that several records share is picked by the levels around it,
// `Profile3/Mode` (as many of the innermost levels as tell it apart), or by its place among them, `Mode#3`.
#pragma once

#include <string>
#include <vector>

#include "phonesim/settings/settings_records.h"

namespace phonesim::settings {

// A label (or any phone text) without the blanks it ends with.
std::string without_end_blanks(std::string text);

// The record `key` (UTF-8) names; an unknown label (the message lists the labels), a shared one (the message says
// how to pick each) or a level is a SettingsError.
const Record& record_named(const std::vector<Record>& records, const std::string& key, CodePage page);

}  // namespace phonesim::settings
