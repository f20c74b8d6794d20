// What the frontends (the script, the window) hand the phone: keys, typed text, broadcasts from outside, the date
// and the entry points a script declares.
#include "phonesim/core/phone.h"

#include "frame/services.h"
#include "phonesim/core/codepages.h"
#include "phonesim/core/phone_parts.h"

namespace phonesim {

void Phone::key(int event, int code) {
  for (std::size_t i = 0; i < key_hooks.size(); ++i) {
    Image* image = key_hooks[i].first;
    const word hook = key_hooks[i].second;
    int result = 0;
    run_image_code(image, [&] { result = image->call(hook, {static_cast<word>(code), static_cast<word>(event)}); });
    if (result != 0) {
      scheduler.drain();
      return;
    }
  }
  if (screens_) screens_->key(event, code);
  scheduler.drain();
}

void Phone::type(const std::u16string& text) {
  if (screens_) screens_->type(text);
  scheduler.drain();
}

void Phone::send_from_outside(int message, word submessage, word number, const std::optional<std::string>& text) {
  if (text) {
    // The text lives as long as the phone: receivers may keep reading it.
    number = address_of(copy_to_firmware(*this, from_utf8(*text)));
  }
  tasks.broadcast(message, submessage, number);
  scheduler.drain();
}

void Phone::set_date(std::int64_t unix_seconds) {
  date_base_ = unix_seconds;
  date_tick_ = scheduler.now();
}

std::int64_t Phone::phone_seconds() const {
  return date_base_ + static_cast<std::int64_t>((scheduler.now() - date_tick_) / fw::kTicksPerSecond);
}

void Phone::declare_entry(std::uint32_t address, const std::string& text, const std::string& name) {
  entries[address] = {text, name};
  processor_->add_entry(address);
}

}  // namespace phonesim
