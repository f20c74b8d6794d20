/*
 * Attaches the sound and screen devices to a phone, and picks where images are looked for. The
 * image folder is the first candidate of build/<images>, <images> and the current folder that
 * exists on disk, and the other candidates are searched after it in their given order. Where none
 * exists, the order stays as given.
 */
#include "phonesim/around_core.h"

#include <sys/stat.h>

#include <algorithm>

#include "phonesim/screens/screens.h"
#include "phonesim/sound/sound.h"

namespace phonesim {

void attach_devices(Phone& phone) {
  attach_sound(phone);
  attach_screens(phone);
}

bool folder_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void look_for_images_where_they_are_built(Phone::Options& options, const std::string& cpu) {
  const std::string images = cpu == "arm" ? "arm-elf" : "elf";
  std::vector<std::string> folders = {"build/" + images, images, "."};
  const auto first = std::find_if(folders.begin(), folders.end(), folder_exists);
  // rotate moves only the found folder to the front and keeps the rest in order: with only `elf`
  // present, {build/elf, elf, .} becomes {elf, build/elf, .}.
  if (first != folders.end()) std::rotate(folders.begin(), first, first + 1);
  options.elf_dir = folders.front();
  options.more_elf_dirs.assign(folders.begin() + 1, folders.end());
}

}  // namespace phonesim
