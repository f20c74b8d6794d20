/*
 * Runs the settings panel in two states, told apart by file_. Without a file it shows names_, the
 * images with a settings file; with one it shows the file's records_ through rows_. selected_
 * indexes names_ in the first state and rows_ in the second. Edits wait in changes_, keyed by
 * record index, until save writes them all through change_on_phone and calls load again. load
 * resets the changes, the typing and the choice.
 */
#include "phonesim/window/settings_panel.h"

#include <algorithm>

#include "phonesim/settings/settings_files.h"
#include "phonesim/settings/settings_labels.h"
#include "phonesim/settings/settings_values.h"

namespace phonesim::window {

using settings::Record;
using settings::SettingsError;
using settings::without_end_blanks;

void SettingsPanel::open(const std::vector<std::string>& names) {
  open_ = true;
  file_.reset();
  names_.clear();
  for (const std::string& name : names)
    if (settings::settings_file_of(phone_, name) && std::find(names_.begin(), names_.end(), name) == names_.end())
      names_.push_back(name);
  std::sort(names_.begin(), names_.end());
  selected_ = 0;
  fault_ = false;
  message_ = names_.empty() ? "No image has a settings file on the disks: an image writes one when it starts" : "";
}

std::string SettingsPanel::title() const {
  if (!file_) return "Settings: the images with a settings file";
  return "Settings of " + name_ + " (" + to_utf8(file_->path) + ", code page " + settings::code_page_name(page_) +
         ")";
}

std::vector<SettingsPanel::Line> SettingsPanel::lines() const {
  std::vector<Line> lines;
  if (!file_) {
    for (const std::string& name : names_) lines.push_back({name, 0, Look::entry});
    return lines;
  }
  for (const Row& row : rows_) {
    const Record& record = records_[row.record];
    // A record is indented once for each level around it.
    const int indent = int(record.levels.size());
    const std::string label = to_utf8(without_end_blanks(record.label), page_);
    if (row.level) {
      lines.push_back({label, indent, Look::level});
      continue;
    }
    const auto change = changes_.find(row.record);
    // A changed value is shown as written, marked "  *".
    const std::string value = change != changes_.end() ? change->second + "  *"
                                                        : settings::shown_value(bytes_, record, page_);
    lines.push_back({label + " = " + value + "  (" + settings::accepted_values(record, page_) + ")", indent,
                     change != changes_.end() ? Look::changed : Look::record});
  }
  return lines;
}

void SettingsPanel::load() {
  const std::vector<std::uint8_t> bytes = settings::read_file(file_->host);
  records_ = settings::read_records(bytes);
  bytes_ = bytes;
  page_ = settings::code_page_of(records_);
  rows_.clear();
  for (std::size_t i = 0; i < records_.size(); ++i)
    // A level's end shows as the end of its indentation.
    if (!records_[i].is_level() || records_[i].opens_level()) rows_.push_back({i, records_[i].is_level()});
  changes_.clear();
  typing_ = false;
  selected_ = 0;
  // Starting from 0, move(0) steps forward past any leading levels to the first record; a file of
  // levels alone keeps 0.
  move(0);
}

void SettingsPanel::move(int by) {
  if (!file_) {
    // In the list the choice is clamped, so moving past either end stays at that end.
    if (!names_.empty()) selected_ = std::size_t(std::clamp(int(selected_) + by, 0, int(names_.size()) - 1));
    return;
  }
  // Levels are headings: the choice skips them, and stays where it was when no record lies that way.
  const int step = by < 0 ? -1 : 1;
  // The search begins `by` away and goes on in the same direction, one row at a time.
  for (int at = int(selected_) + by; at >= 0 && at < int(rows_.size()); at += step)
    if (!rows_[std::size_t(at)].level) {
      selected_ = std::size_t(at);
      typing_ = false;
      return;
    }
}

void SettingsPanel::up() { move(-1); }
void SettingsPanel::down() { move(1); }

void SettingsPanel::enter() {
  // With a file open, Enter saves.
  if (file_) return save();
  if (selected_ >= names_.size()) return;
  name_ = names_[selected_];
  file_ = settings::settings_file_of(phone_, name_);
  fault_ = false;
  message_.clear();
  try {
    // The file may be gone since the list was made.
    if (!file_) throw SettingsError(name_ + " has no settings file any more");
    load();
  } catch (const SettingsError& error) {
    // On failure the panel stays on the list and shows the error as a fault.
    file_.reset();
    fault_ = true;
    message_ = error.what();
  }
}

void SettingsPanel::back() {
  fault_ = false;
  message_.clear();
  // Escape first drops the pending changes, then leaves the file, and only then closes.
  if (!changes_.empty()) {
    changes_.clear();
    typing_ = false;
    message_ = "The changes are dropped";
  } else if (file_) {
    file_.reset();
    const auto it = std::find(names_.begin(), names_.end(), name_);
    // The choice comes back to the image that was open, or to the first one if it is no longer
    // listed.
    selected_ = it == names_.end() ? 0 : std::size_t(it - names_.begin());
  } else {
    close();
  }
}

void SettingsPanel::save() {
  if (changes_.empty()) {
    fault_ = false;
    message_ = "Nothing changed";
    return;
  }
  std::vector<settings::Assignment> assignments;
  for (const auto& [record, written] : changes_) assignments.push_back({key_of(record), written});
  try {
    settings::change_on_phone(phone_, name_, assignments);
    // load rebuilds the rows from the file read again; the row index is put back afterwards.
    const std::size_t kept = selected_;
    load();
    selected_ = kept;
    fault_ = false;
    message_ = "Saved; " + name_ + " was told to read it again";
  } catch (const SettingsError& error) {
    fault_ = true;
    // On failure changes_ is kept, so the edits can be saved again or dropped.
    message_ = std::string(error.what()) + "; nothing written";
  }
}

std::string SettingsPanel::written_in_file(const Record& record) const {
  const std::string shown = settings::shown_value(bytes_, record, page_);
  // A text and a choice's name are shown in quotes, and written without.
  if (shown.size() >= 2 && shown.front() == '"') return shown.substr(1, shown.size() - 2);
  return shown;
}

std::string SettingsPanel::written_now(const Record& record) const {
  // `record` must be an element of records_; its index is found from its address.
  const auto change = changes_.find(std::size_t(&record - records_.data()));
  return change != changes_.end() ? change->second : written_in_file(record);
}

void SettingsPanel::change(std::size_t record, std::string written) {
  // Setting a value back to what the file holds removes the change, so it no longer counts as
  // unsaved.
  if (written == written_in_file(records_[record])) changes_.erase(record);
  else changes_[record] = std::move(written);
  fault_ = false;
  const std::size_t count = changes_.size();
  message_ = count == 0 ? ""
             : std::to_string(count) + (count == 1 ? " change" : " changes") +
                   " not saved: Enter saves, Escape drops";
}

void SettingsPanel::step(bool forward) {
  if (!on_record()) return;
  const Record& record = chosen();
  const std::size_t index = rows_[selected_].record;
  const std::string now = written_now(record);
  typing_ = false;
  switch (record.kind) {
    case settings::kOnOff: change(index, now == "on" ? "off" : "on"); break;
    case settings::kChoice: {
      const std::size_t count = record.choices.size();
      if (count == 0) break;
      std::size_t at = 0;
      while (at < count && to_utf8(record.choices[at], page_) != now) ++at;
      // A value that no choice stands for starts from the first.
      at = at == count ? 0 : (at + (forward ? 1 : count - 1)) % count;
      change(index, to_utf8(record.choices[at], page_));
      break;
    }
    case settings::kNumber: {
      if (record.min > record.max) break;  // a file that takes no number here; saving says so
      const std::uint64_t value = settings::number_of(now).value_or(record.min);
      // Without a readable number the value starts at min. Going down from 0 stays 0 rather than
      // wrapping; the clamp then keeps, say, 10 + 1 at a max of 10.
      const std::uint64_t next = forward ? value + 1 : value == 0 ? 0 : value - 1;
      change(index, std::to_string(std::clamp<std::uint64_t>(next, record.min, record.max)));
      break;
    }
    default: break;  // a text is typed
  }
}

void SettingsPanel::type(char c) {
  if (!on_record()) return;
  const std::size_t index = rows_[selected_].record;
  // The first character after choosing a row replaces the value; once typing_ is set, later ones
  // are appended.
  change(index, (typing_ ? written_now(chosen()) : std::string()) + c);
  typing_ = true;
}

void SettingsPanel::erase() {
  if (!on_record()) return;
  std::string now = written_now(chosen());
  // Erasing an empty value leaves it empty but still records it as a change.
  if (!now.empty()) now.pop_back();
  change(rows_[selected_].record, std::move(now));
  typing_ = true;
}

void SettingsPanel::pick(std::size_t index, bool forward) {
  const std::size_t count = file_ ? rows_.size() : names_.size();
  // Clicks on level rows, or past the last line, do nothing.
  if (index >= count || (file_ && rows_[index].level)) return;
  if (index != selected_) {
    selected_ = index;
    typing_ = false;
    return;
  }
  if (file_) step(forward);
  else enter();
}

// Tries three keys in order: the bare label, the last level and the label, and the label with its
// place among the earlier records of the same label. For example, the third "Volume" gives
// "Volume#3". The first key that record_named resolves to this very record is returned; if none
// does, it falls back to the numbered form.
std::string SettingsPanel::key_of(std::size_t index) const {
  const Record& record = records_[index];
  const std::string label = to_utf8(without_end_blanks(record.label), page_);
  std::size_t place = 1;
  for (std::size_t i = 0; i < index; ++i)
    if (!records_[i].is_level() && without_end_blanks(records_[i].label) == without_end_blanks(record.label)) ++place;
  std::vector<std::string> keys{label};
  if (!record.levels.empty())
    keys.push_back(to_utf8(without_end_blanks(record.levels.back()), page_) + "/" + label);
  keys.push_back(label + "#" + std::to_string(place));
  for (const std::string& key : keys) try {
      // A key that record_named rejects with a SettingsError just moves on to the next one.
      if (&settings::record_named(records_, key, page_) == &record) return key;
    } catch (const SettingsError&) {
    }
  return keys.back();
}

}  // namespace phonesim::window
