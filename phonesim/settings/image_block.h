// The settings block an image was built with: its records with their defaults, as a settings file holds them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace phonesim::settings {

// The block inside the ELF image `image` (a desk image or a phone image): the one writable object of its symbol
// table whose bytes are settings records adding up to its size. An image without a symbol table, without such an
// object or with several is a SettingsError; `name` names the image in the message.
std::vector<std::uint8_t> compiled_block(std::span<const std::uint8_t> image, const std::string& name);

}  // namespace phonesim::settings
