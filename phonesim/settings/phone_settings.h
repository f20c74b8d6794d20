// What the outside settings editor does on a phone, for phonesim's `settings NAME LABEL=VALUE...`: NAME's settings
// file, where NAME reads it, gets the values, and message 1009 tells the running deliverable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "phonesim/core/phone.h"
#include "phonesim/settings/settings_edit.h"

namespace phonesim::settings {

// Before the phone starts: the values against the block NAME's image was built with, where the image is found
// (the file may hold another layout by the time the line runs). A SettingsError says what does not fit.
void check_against_image(const Phone& phone, const std::string& name, const std::vector<Assignment>& assignments);

// NAME's settings file where NAME reads it: "4:\ZBin\etc\NAME.bcfg" where the card is in and holds it, else
// "0:\ZBin\etc\NAME.bcfg"; nothing when neither is there.
struct SettingsFile {
  std::string path;  // the phone's
  std::string host;
};
std::optional<SettingsFile> settings_file_of(const Phone& phone, const std::string& name);

// Sets the values in "4:\ZBin\etc\NAME.bcfg" where the card is in and holds it, else in "0:\ZBin\etc\NAME.bcfg",
// logs `settings "<path>" "<LABEL>"=<value>...` and broadcasts message 1009 with the path. Labels and values are
// taken in code page 1251, or in 1250 where 1251 cannot take them (Pellmark's Czech labels). A missing file or a
// value the file does not take is a SettingsError, and the file stays as it was.
void change_on_phone(Phone& phone, const std::string& name, const std::vector<Assignment>& assignments);

}  // namespace phonesim::settings
