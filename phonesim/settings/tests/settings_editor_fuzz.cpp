// A settings file of any bytes: read, checked, shown, and given a change to each record by label and by place.
#include <cstddef>
#include <cstdint>

#include "phonesim/settings/settings_edit.h"

using namespace phonesim::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    const auto records = read_records(bytes);
    for (const auto page : {phonesim::CodePage::cp1251, phonesim::CodePage::cp1250}) {
      try {
        check_code_page(records, page);
      } catch (const SettingsError&) {
      }
      listing(bytes, records, page);
      for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string label = phonesim::to_utf8(records[i].label, page);
        for (const char* value : {"1", "0xFFFFFFFF", "on", "A0123456"})
          for (const std::string& key : {label, label + "#" + std::to_string(i % 3 + 1)}) {
            try {
              apply(bytes, records, {{key, value}}, page);
            } catch (const SettingsError&) {
            }
          }
      }
    }
  } catch (const SettingsError&) {
  }
  return 0;
}
