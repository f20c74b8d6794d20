#include "phonesim/trace/desk_memory.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "phonesim/core/phone.h"

namespace phonesim {

namespace {

// Copies host memory through the kernel, so that an address that is no memory costs a failed copy, not a crash.
bool copy_host(fw::word address, void* out, std::size_t size) {
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

}  // namespace

DeskMemory::DeskMemory(const Phone& phone) : phone_(phone) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
    stack_low_ = reinterpret_cast<fw::word>(low);
    stack_high_ = stack_low_ + size;
  }
  pthread_attr_destroy(&attributes);
}

std::optional<std::string> DeskMemory::text(fw::word address, std::size_t limit, bool& cut) const {
  // Pieces that stay within a page are readable as a whole or not at all.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::string out;
  while (out.size() < limit) {
    const fw::word at = address + out.size();
    std::string piece(std::min(limit - out.size(), page - at % page), '\0');
    if (!copy_host(at, piece.data(), piece.size())) return std::nullopt;
    if (const auto zero = piece.find('\0'); zero != std::string::npos) {
      cut = false;
      return out + piece.substr(0, zero);
    }
    out += piece;
  }
  cut = true;
  return out;
}

std::optional<std::u16string> DeskMemory::wide_text(fw::word address) const {
  fw::WideText record;
  if (!copy_host(address, &record, sizeof record)) return std::nullopt;
  std::uint16_t length = 0;
  const auto body = reinterpret_cast<fw::word>(record.body);
  if (!copy_host(body, &length, sizeof length)) return std::nullopt;
  std::u16string out(std::min(length, record.capacity), u'\0');
  if (!copy_host(body + 2, out.data(), out.size() * 2)) return std::nullopt;
  return out;
}

std::string DeskMemory::region(fw::word address) const {
  for (const auto& image : phone_.images.all())
    if (image->contains(address)) return image->name;
  if (phone_.heap.contains(address, 1)) return "heap";
  // The devices' words and the task root that slots hand out live in the phone object, wherever the host put it.
  const auto phone = reinterpret_cast<fw::word>(&phone_);
  if (address >= phone && address < phone + sizeof(Phone)) return "firmware";
  if (address >= stack_low_ && address < stack_high_) return "stack";
  // The firmware's records and phonesim's own words that it hands out are the firmware's memory.
  char probe;
  if (phone_.known_memory(address, 1) || copy_host(address, &probe, 1)) return "firmware";
  return {};
}

}  // namespace phonesim
