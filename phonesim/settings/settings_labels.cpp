/*
 * Resolves a UTF-8 key to one value record by trying, in turn, the whole key as a label, then
 * LABEL#N, then LEVEL/.../LABEL. All comparisons are made on the phone's bytes with their trailing
 * blanks dropped. labelled collects the candidates, and split and lies_in narrow them by levels.
 * picks, labels_listed and shown_label build the error messages that tell the person what to write
 * instead.
 */
#include "phonesim/settings/settings_labels.h"

#include <algorithm>

namespace phonesim::settings {

std::string without_end_blanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// Level records are left out, so only records that hold a value can ever be returned.
std::vector<const Record*> labelled(const std::vector<Record>& records, const std::string& label) {
  std::vector<const Record*> found;
  for (const Record& record : records)
    if (!record.is_level() && without_end_blanks(record.label) == label) found.push_back(&record);
  return found;
}

// Whether `levels` ends with `path`, outermost first.
bool lies_in(const Record& record, const std::vector<std::string>& path) {
  // Only the innermost levels are compared. A record inside A/B/C matches the path B/C with skip
  // 1, and a path longer than the record's levels never matches.
  if (path.size() > record.levels.size()) return false;
  const std::size_t skip = record.levels.size() - path.size();
  for (std::size_t i = 0; i < path.size(); ++i)
    if (without_end_blanks(record.levels[skip + i]) != path[i]) return false;
  return true;
}

std::vector<std::string> split(const std::string& text, char at) {
  // Starts with one empty part, so "A//B" gives A, an empty part and B, and a text without the
  // separator gives itself alone.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == at) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

std::string shown_label(const std::string& phone_text, CodePage page) {
  return "\"" + to_utf8(without_end_blanks(phone_text), page) + "\"";
}

// Lists each distinct value label once, in file order, and leaves levels out.
std::string labels_listed(const std::vector<Record>& records, CodePage page) {
  std::vector<std::string> seen;
  std::string listed;
  for (const Record& record : records) {
    const std::string label = without_end_blanks(record.label);
    if (record.is_level() || std::find(seen.begin(), seen.end(), label) != seen.end()) continue;
    seen.push_back(label);
    listed += (listed.empty() ? "" : ", ") + shown_label(label, page);
  }
  return listed;
}

// How to name each of the records that share a label: by its innermost level, where that tells them apart.
std::string picks(const std::vector<const Record*>& sharing, CodePage page) {
  const std::string label = to_utf8(without_end_blanks(sharing.front()->label), page);
  std::vector<std::string> by_level;
  for (const Record* record : sharing) {
    // If any sharing record lies outside every level, by_level stays shorter than sharing, and
    // every record is then named by its place.
    if (record->levels.empty()) break;
    by_level.push_back("\"" + to_utf8(without_end_blanks(record->levels.back()), page) + "/" + label + "\"");
  }
  std::string listed;
  for (std::size_t i = 0; i < sharing.size(); ++i) {
    // A level name is offered only when every record has one and this record's is unique. For Mode
    // in Profile1, Profile2 and Profile1, this gives Mode#1, "Profile2/Mode" and Mode#3.
    const bool level_tells =
        by_level.size() == sharing.size() && std::count(by_level.begin(), by_level.end(), by_level[i]) == 1;
    listed += (i ? ", " : "") + (level_tells ? by_level[i] : "\"" + label + "#" + std::to_string(i + 1) + "\"");
  }
  return listed;
}

}  // namespace

const Record& record_named(const std::vector<Record>& records, const std::string& key, CodePage page) {
  std::string phone_key;
  // When the key holds a character the page lacks, no label can equal it, so all lookups are
  // skipped and only the "no record" message remains.
  const bool writable = to_phone_text(key, page, phone_key);
  phone_key = without_end_blanks(phone_key);
  if (writable) {
    // The whole key as a label first: a label may hold "/" or "#" itself.
    auto found = labelled(records, phone_key);
    if (found.size() > 1)
      throw SettingsError(std::to_string(found.size()) + " records are labelled \"" + key + "\": name one as " +
                          picks(found, page));
    if (found.size() == 1) return *found.front();
    for (const Record& record : records)
      if (record.is_level() && without_end_blanks(record.label) == phone_key)
        throw SettingsError("\"" + key + "\" is a level: it holds no value, the records in it do");
    // LABEL#N: the Nth record of that label, in the file's order.
    if (const auto hash = phone_key.rfind('#'); hash != std::string::npos) {
      const std::string place = phone_key.substr(hash + 1);
      found = labelled(records, without_end_blanks(phone_key.substr(0, hash)));
      // At most three digits keeps stoul in range. A non-number, or a place outside 1 to the
      // count, falls through to the path form and then to the unknown-label error.
      if (!place.empty() && place.size() < 4 && place.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t n = std::stoul(place);
        if (n >= 1 && n <= found.size()) return *found[n - 1];
      }
    }
    // LEVEL/.../LABEL: the one record of that label in those levels.
    if (phone_key.find('/') != std::string::npos) {
      auto path = split(phone_key, '/');
      const std::string label = without_end_blanks(path.back());
      path.pop_back();
      for (auto& level : path) level = without_end_blanks(level);
      std::vector<const Record*> in_path;
      for (const Record* record : labelled(records, label))
        if (lies_in(*record, path)) in_path.push_back(record);
      // A path that matches several records is an error naming each one; no match falls through to
      // the unknown-label error.
      if (in_path.size() == 1) return *in_path.front();
      if (in_path.size() > 1)
        throw SettingsError(std::to_string(in_path.size()) + " records are \"" + key + "\": name one as " +
                            picks(in_path, page));
    }
  }
  throw SettingsError("no record is labelled \"" + key + "\" (in code page " + code_page_name(page) +
                      "); the labels are " + labels_listed(records, page));
}

}  // namespace phonesim::settings
