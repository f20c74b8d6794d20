// Settings files on the host: read whole, and replaced whole, so that a crash leaves the old file or the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonesim::settings {

// The file's bytes; a file that cannot be read (or is no regular file) is a SettingsError.
std::vector<std::uint8_t> read_file(const std::string& path);
// Writes `bytes` to a new file beside `path` and renames it over `path`; the old file, if any, keeps its mode.
void replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace phonesim::settings
