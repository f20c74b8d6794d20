#include "phonesim/around_core.h"

#include <sys/stat.h>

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

}  // namespace phonesim
