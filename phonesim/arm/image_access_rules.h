// What each phone image may touch under --memcheck: its own block and the stacks (which the processor passes by
// itself), the heap blocks, the records the firmware handed out, the firmware's words and routines to read, and the
// data of other images (messages between images carry addresses of their records). Any other load or store is the
// image's fault, told with the source line of its instruction: past a block's end, in a freed block, into another
// image's code or constants, or where nothing was handed out.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "frame/firmware.h"
#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/arm_image.h"
#include "phonesim/profile/image_lines.h"

namespace phonesim {

class Phone;
struct Image;

class ImageAccessRules : public arm::AccessCheck {
 public:
  ImageAccessRules(Phone& phone, arm::ArmCpu& cpu) : phone_(phone), cpu_(cpu) {}
  // The image file at `path` is placed at `base` as `layout` says; its code is numbered `code`.
  void placed(int code, Image* image, const std::string& path, arm::Address base, const arm::ArmImageFile& layout);
  // A block the heap took back and keeps out of reuse for a while, and its leaving that quarantine.
  void freed(fw::word address, std::uint32_t size) { freed_[address] = size; }
  void reused(fw::word address) { freed_.erase(address); }

  std::string bad_access(int code, arm::Address pc, arm::Address at, std::uint32_t size, bool write) override;

 private:
  struct Placed {
    Image* image;
    std::string path;
    arm::Address base;
    std::uint32_t link_base;
    std::unique_ptr<profile::ImageLines> lines;               // read at the image's first fault
  };
  // Why `image` may not touch the bytes; empty where it may.
  std::string refusal(const Image* image, fw::word at, std::uint32_t size, bool write) const;
  // FILE:LINE of the instruction at `pc`; empty where the image's debug information does not say.
  std::string source_line(Placed& placed, arm::Address pc);

  Phone& phone_;
  arm::ArmCpu& cpu_;
  std::map<int, Placed> placed_;
  std::map<fw::word, std::uint32_t> freed_;
};

}  // namespace phonesim
