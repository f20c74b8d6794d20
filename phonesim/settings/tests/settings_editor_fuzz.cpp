// A settings file of any bytes: read, its code page told from its labels, checked and shown in both code pages, and
// each record given a value by its label and by its place.
#include <cstddef>
#include <cstdint>

#include "phonesim/settings/settings_edit.h"

using namespace phonesim::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    const auto records = read_records(bytes);
    code_page_of(records);
    for (const auto page : {phonesim::CodePage::cp1251, phonesim::CodePage::cp1250}) {
      try {
        check_code_page(records, page);
      } catch (const SettingsError&) {
      }
      listing(bytes, records, page);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string label = phonesim::to_utf8(records[i].label);
      const std::string key = i % 2 ? label : label + "#" + std::to_string(i % 3 + 1);
      try {
        apply(bytes, records, {{key, i % 3 ? "1" : "A0123456"}}, phonesim::CodePage::cp1251);
      } catch (const SettingsError&) {
      }
    }
  } catch (const SettingsError&) {
  }
  return 0;
}
