// Counts what the phone's processor runs, block by block, for a profile or a coverage map: how often each block
// of each image ran, and the calls between the images' functions with what they cost inside. Images are told
// apart by name and file; every start of an image adds to the same counts, at the addresses it was linked at.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/profile/image_lines.h"

namespace phonesim::profile {

class Recorder : public arm::Watcher {
 public:
  explicit Recorder(arm::ArmCpu& cpu) : cpu_(cpu) {}

  // The loader placed the image file `path` as `name` at `base`, its code counted as `code`; it was linked at
  // `link_base` and spans `span` bytes. An image without debug information gets one warning line.
  void placed(int code, const std::string& name, const std::string& path, arm::Address base,
              std::uint32_t link_base, std::uint32_t span);

  // ---- arm::Watcher
  void block(int code, arm::Address begin, std::uint32_t size, bool thumb) override;
  void unrun(int code, arm::Address from, arm::Address end, bool thumb) override;
  void call_began(int depth) override { depth_ = depth; }
  void call_ended(int depth) override;

  struct Call {
    std::uint64_t count = 0;
    std::uint64_t inclusive = 0;  // instructions run from the callee's entry to its return, nested calls included
  };
  struct Image {
    std::string name;
    std::unique_ptr<ImageLines> lines;
    // Instructions run at each instruction slot (two bytes of Thumb code, four of ARM code), by linked address.
    std::map<std::uint32_t, std::uint64_t> slots() const;
    std::uint64_t total() const;
    // By the call's return address less two (inside the call instruction), then the callee's entry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Call> calls;

   private:
    friend class Recorder;
    std::string path;
    struct Block {
      std::uint16_t size;
      std::uint8_t step;
      std::uint64_t count;
    };
    std::unordered_map<std::uint32_t, Block> blocks;          // by linked address
    std::map<std::uint32_t, std::uint64_t> taken_back;         // instructions counted that did not run, by slot
  };
  // Every image placed since the start, by name.
  const std::vector<Image>& images() const { return images_; }

 private:
  struct Placement {
    std::size_t image;
    arm::Address base, end;
    std::uint32_t to_link;  // added to a phone address gives the linked one
  };
  struct Frame {
    std::size_t image;
    std::uint32_t call_site, entry;  // linked addresses; call_site 0 for a call from the firmware
    std::uint32_t code_begin, code_end;  // the callee's code, linked; {0, 0} where no symbol says
    arm::Address return_to;
    std::uint64_t entered_at;  // the instruction count then
    int depth;
  };
  void close(const Frame& frame);
  // Whether the block at `begin` (`linked` in its image) lies outside the frame's function: it returned.
  static bool left(const Frame& frame, std::size_t image, arm::Address begin, std::uint32_t linked);

  arm::ArmCpu& cpu_;
  std::vector<Image> images_;
  std::vector<Placement> placements_;  // by code number
  std::vector<Frame> frames_;
  std::uint64_t total_ = 0;
  int depth_ = 0;
};

}  // namespace phonesim::profile
