#include "phonesim/frontends.h"

#include <sys/stat.h>

#include <iostream>

namespace phonesim {

// Each device module adds itself here as it lands.
void attach_devices(Phone& phone) { (void)phone; }

int run_window(Phone& phone, const std::string& shots_dir) {
  (void)phone;
  (void)shots_dir;
  std::cerr << "phonesim: this build has no window\n";
  return 2;
}

bool folder_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace phonesim
