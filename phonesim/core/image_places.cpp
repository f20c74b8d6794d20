/*
 * Turns an image's run-time addresses into names from its file's symbols and debug information,
 * which are loaded once per image on first use and kept in image.lines. Each lookup first rebases
 * the address from where the image was placed to where its file was linked.
 */
#include "phonesim/core/image_places.h"

#include "phonesim/core/hex.h"
#include "phonesim/core/images.h"
#include "phonesim/profile/image_lines.h"

namespace phonesim {

namespace {

const profile::ImageLines& lines_of(Image& image) {
  if (!image.lines) image.lines = std::make_shared<const profile::ImageLines>(image.path);
  return *image.lines;
}

// The address as the image file numbers it: its symbols' and debug information's.
std::uint32_t in_file(const Image& image, fw::word address) {
  // For example, an image placed at begin 0x20000 and linked at 0x8000 turns address 0x20124 into
  // 0x8124.
  return static_cast<std::uint32_t>(address - image.begin + image.link_begin);
}

std::string file_address(const Image& image, std::uint32_t address) { return image.name + ".elf+" + hex(address); }

// With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is kept.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

std::string function_name(Image& image, fw::word address) {
  const std::uint32_t at = in_file(image, address);
  const std::string name = lines_of(image).symbol(at);
  return name.empty() ? file_address(image, at) : name;
}

std::string object_name(Image& image, fw::word address) {
  if (!image.contains(address)) return {};
  return lines_of(image).object(in_file(image, address));
}

std::string call_place(Image& image, const std::vector<fw::word>& returned_to) {
  std::string innermost;
  for (fw::word site : returned_to) {
    // A Thumb return address is odd; one byte back lies inside the call's own instruction on every processor.
    const std::uint32_t after = in_file(image, site) & ~1u;
    const std::string address = file_address(image, after);
    const profile::ImageLines::Call call = lines_of(image).call(after - 1);
    const std::string place = call.place.file.empty() ? address
                                                      : base_name(call.place.file) + ":" +
                                                            std::to_string(call.place.line) + " in " + call.function +
                                                            " (" + address + ")";
    // The first site with a source file outside the frame's wrappers is the answer. Otherwise the
    // innermost site's text is returned, and an empty list gives an empty string.
    if (!call.place.file.empty() && !profile::ImageLines::frame_function(call.function)) return place;
    if (innermost.empty()) innermost = place;
  }
  return innermost;
}

}  // namespace phonesim
