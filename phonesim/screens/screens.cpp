/*
 * Creates the Ui and registers the service groups against it before the phone takes ownership.
 * Moving the unique_ptr does not move the object, so references the services captured stay valid.
 */
#include "phonesim/screens/screens.h"

#include "phonesim/core/phone.h"
#include "phonesim/screens/services.h"
#include "phonesim/screens/ui.h"

namespace phonesim {

void attach_screens(Phone& phone) {
  auto ui = std::make_unique<Ui>(phone);
  register_ui_services(phone, *ui);
  register_drawing_services(phone, *ui);
  register_editor_services(phone);
  phone.set_screens(std::move(ui));
}

}  // namespace phonesim
