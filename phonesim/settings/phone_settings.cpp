#include "phonesim/settings/phone_settings.h"

#include <unistd.h>

#include "phonesim/settings/image_block.h"
#include "phonesim/settings/settings_files.h"

namespace phonesim::settings {

namespace {

// The frame's message: the settings file whose path the data word gives has changed.
constexpr int kSettingsChanged = 1009;

std::vector<std::string> apply_in_its_code_page(std::vector<std::uint8_t>& bytes,
                                                const std::vector<Assignment>& assignments) {
  const auto records = read_records(bytes);
  try {
    return apply(bytes, records, assignments, CodePage::cp1251);
  } catch (const SettingsError&) {
    try {
      return apply(bytes, records, assignments, CodePage::cp1250);
    } catch (const SettingsError&) {
      // Refused in both: what was wrong is what the file's own code page says (a Czech label is no label in 1251).
      if (code_page_of(records) == CodePage::cp1250) throw;
    }
    throw;
  }
}

}  // namespace

void check_against_image(const Phone& phone, const std::string& name, const std::vector<Assignment>& assignments) {
  const std::string image = phone.folder_of_image(name) + "/" + name + ".elf";
  // An image that is not there yet is the `start` line's to report.
  if (access(image.c_str(), R_OK) != 0) return;
  std::vector<std::uint8_t> block = compiled_block(read_file(image), name);
  apply_in_its_code_page(block, assignments);
}

std::optional<SettingsFile> settings_file_of(const Phone& phone, const std::string& name) {
  for (const char* disk : {"4", "0"}) {
    const std::string path = disk + std::string(":\\ZBin\\etc\\") + name + ".bcfg";
    if (const auto host = phone.disks.host_path(path)) return SettingsFile{path, *host};
  }
  return std::nullopt;
}

void change_on_phone(Phone& phone, const std::string& name, const std::vector<Assignment>& assignments) {
  const std::optional<SettingsFile> file = settings_file_of(phone, name);
  if (!file)
    throw SettingsError(name + " has no settings file, on the card or the internal disk (\\ZBin\\etc\\" + name +
                        ".bcfg): it writes one when it starts");
  const auto& [path, host] = *file;
  std::vector<std::uint8_t> bytes = read_file(host);
  const std::vector<std::string> done = apply_in_its_code_page(bytes, assignments);
  replace_file(host, bytes);
  std::string line = "settings " + quoted(path);
  for (const std::string& change : done) line += " " + change;
  phone.log.event(line);
  phone.send_from_outside(kSettingsChanged, 0, 0, path);
}

}  // namespace phonesim::settings
