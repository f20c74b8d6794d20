// The door every service call comes through: the registry of services and slots, the checked arguments, and the
// trace of what the deliverables called.
#include "phonesim/core/phone.h"

#include <cstring>

#include "phonesim/core/desk_containment.h"
#include "phonesim/core/desk_stack.h"
#include "phonesim/core/hex.h"
#include "phonesim/core/scoped_value.h"
#include "phonesim/core/service_groups.h"
#include "phonesim/trace/trace.h"

namespace phonesim {

void* Args::checked(word address, std::size_t size, std::size_t alignment) const {
  return phone_.reach(address, size, Phone::Reach::read, "pointer", alignment);
}

void* Args::checked_for_write(word address, std::size_t size, std::size_t alignment) const {
  return phone_.reach(address, size, Phone::Reach::write, "pointer", alignment);
}

const char* Args::text(unsigned i) const {
  const word address = (*this)[i];
  if (address < kLowestAddress) phone_.fail("null " + phone_.given("text"));
  // A text is looked for no further than the place it begins in: beyond it lies memory of phonesim's own.
  if (const word limit = phone_.readable_from(address)) {
    const auto* bytes = reinterpret_cast<const char*>(phone_.reach(address, limit, Phone::Reach::read, "text"));
    const void* zero = std::memchr(bytes, 0, limit);
    // Without its zero the text runs past the end of that place, and the check says how far.
    if (!zero) phone_.reach(address, limit + 1, Phone::Reach::read, "text");
    return bytes;
  }
  // Elsewhere only its first byte is known to be the caller's to read: memory of no place it may read is not searched.
  if (phone_.caller()) phone_.reach(address, 1, Phone::Reach::read, "text");
  const char* text = phone_.memory().text(address);
  // Found in the phone's memory, the text must also lie whole where the image may read.
  if (text) phone_.reach(address, std::strlen(text) + 1, Phone::Reach::read, "text");
  if (!text) phone_.fail("wild text " + hex(address) + " given to service " + hex(number_));
  return text;
}

word Args::code(unsigned i) const {
  const word address = (*this)[i];
  Image* image = phone_.caller();
  if (!image || !image->contains(address)) phone_.fail("procedure " + hex(address) + " outside the image");
  return address;
}

// ---- the registry and the door

void Phone::register_services() {
  register_memory_services(*this);
  register_file_services(*this);
  register_text_services(*this);
  register_task_services(*this);
  register_device_services(*this);
  // Images that read the firmware's fixed words in place find them where their processor publishes them (others ask
  // the door).
  before_image_code.push_back([this] {
    for (const auto& [address, value] : firmware_words)
      processor_->publish_word(address, static_cast<std::uint32_t>(value()));
  });
}

void Phone::add_service(unsigned number, Service service, RunsImageCode runs) {
  services_[number] = std::move(service);
  if (runs == RunsImageCode::yes) {
    running_image_code_.insert(number);
  } else {
    running_image_code_.erase(number);
  }
}
void Phone::add_slot(unsigned n, std::function<word()> value) { slots_[n] = std::move(value); }

word Phone::door(unsigned number, const word* args, unsigned count) {
  const FirmwareCode firmware;
  const word result = dispatch(number, args, count);
  // Only the deliverables' calls are theirs to see; the phone's own work between them is not.
  if (trace_ && caller()) trace_->after(number, args, count, result);
  firmware.return_to_image();
  return result;
}

word Phone::door_from(word site, unsigned number, const word* args, unsigned count) {
  // A service may run image code that calls services of its own.
  const ScopedValue<word> calling_from(call_site_, site);
  return door(number, args, count);
}

std::vector<word> Phone::call_sites() {
  if (!caller() || !call_site_) return {};
  return processor_->callers(*caller(), call_site_);
}

word Phone::slot(unsigned n) {
  auto slot = slots_.find(n);
  if (slot == slots_.end()) fail("unknown slot " + hex(n | 0x8000));
  return slot->second();
}

word Phone::dispatch(unsigned number, const word* args, unsigned count) {
  if (number & 0x8000 && number < 0x10000) return slot(number & 0x7FFF);
  auto service = services_.find(number);
  if (service == services_.end()) fail("unknown service " + hex(number));
  // A service may run image code that calls another: each names itself in the faults it finds.
  const ScopedValue<unsigned> serving(serving_, number);
  return service->second(*this, Args(*this, number, args, count));
}

void Phone::fail(const std::string& what) { throw Fault{what}; }

}  // namespace phonesim

// The service door every image calls through.
extern "C" __attribute__((visibility("default"))) fw::word fw_door(unsigned number, const fw::word* args,
                                                                 unsigned count) {
  // The caller's frames end above this one's frame record (the saved frame pointer and the return address).
  const phonesim::DeskStack::AtDoor at_door(reinterpret_cast<fw::word>(__builtin_frame_address(0)) + 2 * sizeof(void*));
  return phonesim::Phone::current().door_from(reinterpret_cast<fw::word>(__builtin_return_address(0)), number, args,
                                             count);
}
