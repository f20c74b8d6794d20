#include "phonesim/arm/image_access_rules.h"

#include "phonesim/core/hex.h"
#include "phonesim/core/phone.h"

namespace phonesim {

namespace {

// How far past a block's end an access is still told as past that block (the allocator's red zone and more).
constexpr fw::word kNearBlock = 64;

std::string bytes(std::uint32_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

void ImageAccessRules::placed(int code, Image* image, const std::string& path, arm::Address base,
                              const arm::ArmImageFile& layout) {
  placed_[code] = Placed{image, path, base, layout.link_base, nullptr};
}

std::string ImageAccessRules::bad_access(int code, arm::Address pc, arm::Address at, std::uint32_t size,
                                         bool write) {
  auto it = placed_.find(code);
  if (it == placed_.end()) return {};
  const std::string refused = refusal(it->second.image, at, size, write);
  if (refused.empty()) return {};
  std::string what = std::string(write ? "write" : "read") + " of " + bytes(size) + " at " + hex(at, 8) + ", " + refused;
  const std::string line = source_line(it->second, pc);
  return line.empty() ? what : what + ", at " + line;
}

std::string ImageAccessRules::refusal(const Image* image, fw::word at, std::uint32_t size, bool write) const {
  fw::word begin = 0;
  if (const DeliverableHeap::Block* block = phone_.heap.block_holding(at, begin)) {
    if (at + size <= begin + block->size) return {};
    return "reaching past the end of a block of " + bytes(static_cast<std::uint32_t>(block->size));
  }
  if (auto freed = freed_.upper_bound(at); freed != freed_.begin())
    if (--freed; at < freed->first + freed->second) return "inside a freed block of " + bytes(freed->second);
  if (const Image* other = phone_.images.containing(at)) {
    if (other == image) return "reaching past the end of the image";
    if (!write || other->data_holds(at, size)) return {};
    return "into the code or constants of the image " + other->name;
  }
  // Records the firmware handed out (a message, a task's instance, a screen's record) are the images' to use; its
  // words and routines are theirs to read, and a store there faults without the check.
  if (phone_.handed_out(at, size)) return {};
  if (cpu_.mapped(at, size) && !cpu_.images_may_write(at, size)) return {};
  if (const DeliverableHeap::Block* block = phone_.heap.block_from(at, begin))
    if (at - (begin + block->size) < kNearBlock)
      return std::to_string(at - (begin + block->size)) + " bytes after a block of " +
             bytes(static_cast<std::uint32_t>(block->size));
  return "outside every block";
}

std::string ImageAccessRules::source_line(Placed& placed, arm::Address pc) {
  if (!placed.lines) placed.lines = std::make_unique<profile::ImageLines>(placed.path);
  const profile::SourcePlace place = placed.lines->place(pc - placed.base + placed.link_base);
  if (place.file.empty()) return {};
  const std::size_t slash = place.file.find_last_of('/');
  return place.file.substr(slash == std::string::npos ? 0 : slash + 1) + ":" + std::to_string(place.line);
}

}  // namespace phonesim
