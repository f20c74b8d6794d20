/*
 * Turns parsed records into text, and applies LABEL=VALUE changes to a settings file's bytes.
 * listing and apply both need the records that read_records produced from those same bytes,
 * because every value is reached through a record's value_offset. record_named, put_value and
 * shown_value do the work for each record.
 */
#include "phonesim/settings/settings_edit.h"

#include "phonesim/settings/settings_labels.h"
#include "phonesim/settings/settings_values.h"

namespace phonesim::settings {

std::string listing(std::span<const std::uint8_t> bytes, const std::vector<Record>& records, CodePage page) {
  std::string text;
  for (const Record& record : records) {
    // A level's end shows as the end of its indentation.
    if (record.is_level() && !record.opens_level()) continue;
    text += std::string(2 * record.levels.size(), ' ') + kind_name(record.kind) + " \"" + to_utf8(record.label, page) +
            "\"";
    if (!record.is_level())
      text += " = " + shown_value(bytes, record, page) + "  (" + accepted_values(record, page) + ")";
    text += "\n";
  }
  return text;
}

Assignment assignment_of(const std::string& text) {
  const auto equals = text.find('=');
  // A zero position refuses an empty label such as "=5"; an empty value after the "=" is let
  // through, for put_value to judge.
  if (equals == std::string::npos || equals == 0)
    throw SettingsError("\"" + text + "\" is no LABEL=VALUE (quote one whose label or value holds blanks)");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::vector<std::string> apply(std::vector<std::uint8_t>& bytes, const std::vector<Record>& records,
                               const std::vector<Assignment>& assignments, CodePage page) {
  // Changes go to a copy, so a refusal partway through, from record_named or put_value, never
  // touches the caller's bytes. The copy is moved in only after the last assignment succeeds.
  std::vector<std::uint8_t> changed = bytes;
  std::vector<std::string> done;
  for (const Assignment& assignment : assignments) {
    const Record& record = record_named(records, assignment.key, page);
    put_value(changed, record, assignment.value, page);
    // The value is read back from the changed bytes, so it appears as the file now holds it: a
    // choice given by its number shows by its name.
    done.push_back("\"" + assignment.key + "\"=" + shown_value(changed, record, page));
  }
  bytes = std::move(changed);
  return done;
}

}  // namespace phonesim::settings
