// The service groups of the firmware's user interface.
#pragma once

namespace phonesim {

class Phone;
class Ui;

void register_ui_services(Phone& phone, Ui& ui);
void register_drawing_services(Phone& phone, Ui& ui);
void register_editor_services(Phone& phone);

}  // namespace phonesim
