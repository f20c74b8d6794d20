// Services of the firmware that only the patch editor calls: its patch scanner.
#include "phonesim/core/phone.h"
#include "phonesim/screens/services.h"

namespace phonesim {

void register_editor_services(Phone& phone) {
  // The scanner reads the patches' settings files on the phone; phonesim logs it starting, nothing more.
  phone.add_service(0xBE, [](Phone& p, const Args&) {
    p.log.event("scanner");
    return fw::word{0};
  });
}

}  // namespace phonesim
