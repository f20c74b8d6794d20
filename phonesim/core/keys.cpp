/*
 * Maps key names to the frame's key numbers and back through one table plus the characters 0 to 9,
 * * and #, with the table searched first in both directions.
 */
#include "phonesim/core/keys.h"

#include <iterator>

#include "frame/services_screens.h"

namespace phonesim {

namespace {

struct NamedKey {
  const char* name;
  int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"lsoft", fw::kKeyLeftSoft}, {"rsoft", fw::kKeyRightSoft}, {"up", fw::kKeyUp},       {"down", fw::kKeyDown},
    {"left", fw::kKeyLeft},      {"right", fw::kKeyRight},     {"ok", fw::kKeyEnter},    {"green", fw::kKeyGreen},
    {"red", fw::kKeyRed},
};

// Digits, * and # are keys whose number is their character.
bool is_character_key(int code) { return (code >= '0' && code <= '9') || code == '*' || code == '#'; }

}  // namespace

std::optional<int> named_key(std::string_view name) {
  for (const NamedKey& key : kNamedKeys)
    if (name == key.name) return key.code;
  // For example, "5" gives 53, its character code; "10" is not one character and gives nothing.
  if (name.size() == 1 && is_character_key(name[0])) return name[0];
  return std::nullopt;
}

std::string key_name(int code) {
  for (const NamedKey& key : kNamedKeys)
    if (code == key.code) return key.name;
  if (is_character_key(code)) return std::string(1, static_cast<char>(code));
  // Any other number prints in decimal, so 1000 becomes "1000".
  return std::to_string(code);
}

}  // namespace phonesim
