// Memory: allocation per image, the free routine that also frees whole images, zeroing and copying.
#include <cstring>

#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"

namespace phonesim {

namespace {

word release(Phone& phone, word address) {
  if (address == 0) return 0;
  if (Image* image = phone.images.at(address)) {
    // Only an image hands itself to the free routine: another that does is at fault, not the image it names.
    if (phone.caller() && phone.caller() != image) phone.fail("free of another image, " + image->name);
    // The loader's image memory goes back through the same routine: removed once its code has returned.
    image->freeing = true;
    image->retire();
    return 0;
  }
  bool found = false;
  Image* owner = phone.heap.owner(address, found);
  if (!found) phone.fail("double free, or free of memory never allocated");
  if (owner && phone.caller() && owner != phone.caller()) phone.fail("free of another image's memory");
  phone.heap.release(address);
  return 0;
}

// The desk's routines enter through the door as the phone's trapping routines do, so both trace alike.
void* allocate_routine(std::size_t size) {
  const word argument = size;
  const auto site = reinterpret_cast<word>(__builtin_return_address(0));
  return reinterpret_cast<void*>(Phone::current().door_from(site, 0x14, &argument, 1));
}

void free_routine(void* address) {
  const word argument = reinterpret_cast<word>(address);
  const auto site = reinterpret_cast<word>(__builtin_return_address(0));
  Phone::current().door_from(site, 0x15, &argument, 1);
}

}  // namespace

void register_memory_services(Phone& phone) {
  phone.add_service(0x14, [](Phone& p, const Args& a) {
    return p.address_of(p.heap.allocate(a[0], p.caller(), p.call_sites()));
  });
  phone.add_service(0x15, [](Phone& p, const Args& a) { return release(p, a[0]); });
  // The routines a deliverable calls itself, found through the slots (on the ARM, firmware code that traps).
  phone.add_slot(0x14, [&phone] {
    return phone.processor().routine_address(0x14, reinterpret_cast<word>(&allocate_routine));
  });
  phone.add_slot(0x15, [&phone] {
    return phone.processor().routine_address(0x15, reinterpret_cast<word>(&free_routine));
  });
  phone.add_service(0x11D, [](Phone&, const Args& a) {
    if (a[1]) std::memset(a.out(0, a[1]), 0, a[1]);
    return word{0};
  });
  phone.add_service(0x11E, [](Phone&, const Args& a) {
    if (a[2]) std::memmove(a.out(0, a[2]), a.ptr(1, a[2]), a[2]);
    return word{0};
  });
}

}  // namespace phonesim
