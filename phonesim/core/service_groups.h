// Each group of firmware services registers itself on the phone.
#pragma once

namespace phonesim {

class Phone;

void register_memory_services(Phone& phone);
void register_file_services(Phone& phone);
void register_text_services(Phone& phone);
void register_task_services(Phone& phone);
void register_device_services(Phone& phone);

}  // namespace phonesim
