/*
 * Turns the processor's watcher calls into counts per image. placed() must come first for each
 * code number, since block() and unrun() index placements_ by it. block() counts each block at its
 * linked address and keeps a stack of frames: a block at a function's entry opens one, and a block
 * back at lr or outside the function closes it, adding a call and its inclusive cost. unrun()
 * takes back counted instructions, and call_began and call_ended mark each firmware call's depth.
 */
#include "phonesim/profile/recorder.h"

#include <algorithm>
#include <iostream>

namespace phonesim::profile {

namespace {
constexpr int kLinkRegister = 14;
}

// A second placement with the same name and path reuses the record, so both starts add to one set
// of counts, and the file is read and any warning given once.
void Recorder::placed(int code, const std::string& name, const std::string& path, arm::Address base,
                      std::uint32_t link_base, std::uint32_t span) {
  auto same = std::find_if(images_.begin(), images_.end(),
                           [&](const Image& image) { return image.name == name && image.path == path; });
  if (same == images_.end()) {
    Image image;
    image.name = name;
    image.path = path;
    image.lines = std::make_unique<ImageLines>(path);
    if (!image.lines->has_lines())
      std::cerr << "phonesim: " << path << " has no debug information: its costs are given by address\n";
    images_.push_back(std::move(image));
    same = images_.end() - 1;
  }
  if (placements_.size() <= static_cast<std::size_t>(code)) placements_.resize(static_cast<std::size_t>(code) + 1);
  // to_link wraps in unsigned arithmetic: an image placed at 0xA8000000 and linked at 0x8000 maps
  // phone address 0xA8000104 to 0x8104.
  placements_[static_cast<std::size_t>(code)] = {static_cast<std::size_t>(same - images_.begin()), base, base + span,
                                                 link_base - base};
}

void Recorder::block(int code, arm::Address begin, std::uint32_t size, bool thumb) {
  const Placement& placement = placements_[static_cast<std::size_t>(code)];
  Image& image = images_[placement.image];
  const std::uint32_t linked = begin + placement.to_link;
  const std::uint8_t step = thumb ? 2 : 4;
  // The first block seen at an address keeps its size and step; later runs only add to its count.
  auto [block, added] = image.blocks.try_emplace(linked, Image::Block{static_cast<std::uint16_t>(size), step, 0});
  ++block->second.count;

  if (image.lines->is_entry(linked)) {
    // A call, or a tail call, which returns where its caller would; or a loop back to the function's first
    // instruction, which is no call.
    const arm::Address back = cpu_.core_register(kLinkRegister) & ~1u;
    // Same entry, return address, image and depth as the innermost frame: a loop's branch back,
    // counted without a new frame.
    const bool again = !frames_.empty() && frames_.back().depth == depth_ && frames_.back().entry == linked &&
                       frames_.back().return_to == back && frames_.back().image == placement.image;
    if (again) {
      total_ += size / step;
      return;
    }
    // Where lr lies inside the image, the call instruction ends just before it, so call_site is
    // its linked address less two; otherwise the caller is the firmware and call_site is 0.
    const bool from_image = back >= placement.base + 2 && back < placement.end;
    const auto [code_begin, code_end] = image.lines->extent(linked);
    frames_.push_back({placement.image, from_image ? back + placement.to_link - 2 : 0, linked, code_begin, code_end,
                       back, total_, depth_});
  } else {
    // A return: to the address the call left in lr, or elsewhere outside the callee (the switch helpers of the
    // compiler's library go back past a table that follows the call).
    while (!frames_.empty() && frames_.back().depth == depth_ && left(frames_.back(), placement.image, begin, linked)) {
      // One return can close several frames: a tail call's frame shares its caller's return
      // address, so both end together.
      close(frames_.back());
      frames_.pop_back();
    }
  }
  total_ += size / step;
}

bool Recorder::left(const Frame& frame, std::size_t image, arm::Address begin, std::uint32_t linked) {
  if (frame.return_to == begin) return true;
  return frame.image == image && frame.code_end && (linked < frame.code_begin || linked >= frame.code_end);
}

void Recorder::unrun(int code, arm::Address from, arm::Address end, bool thumb) {
  const Placement& placement = placements_[static_cast<std::size_t>(code)];
  Image& image = images_[placement.image];
  const std::uint32_t step = thumb ? 2 : 4;
  // These slots were counted by block() but did not run; total_ drops by as many, so inclusive
  // costs match.
  for (arm::Address at = from; at < end; at += step) ++image.taken_back[at + placement.to_link];
  total_ -= (end - from) / step;
}

void Recorder::call_ended(int depth) {
  while (!frames_.empty() && frames_.back().depth >= depth) {
    close(frames_.back());
    frames_.pop_back();
  }
  depth_ = depth - 1;
}

void Recorder::close(const Frame& frame) {
  // Calls from the firmware (main, handlers, timers) have no caller in the image: the profile's roots.
  if (!frame.call_site) return;
  Call& call = images_[frame.image].calls[{frame.call_site, frame.entry}];
  ++call.count;
  // The cost is every instruction counted since the frame opened, nested calls included.
  call.inclusive += total_ - frame.entered_at;
}

std::map<std::uint32_t, std::uint64_t> Recorder::Image::slots() const {
  std::map<std::uint32_t, std::uint64_t> all;
  // A block at 0x100 of six Thumb bytes run three times adds 3 to 0x100, 0x102 and 0x104.
  for (const auto& [begin, block] : blocks)
    for (std::uint32_t at = begin; at < begin + block.size; at += block.step) all[at] += block.count;
  for (const auto& [at, count] : taken_back) all[at] -= count;
  return all;
}

std::uint64_t Recorder::Image::total() const {
  std::uint64_t sum = 0;
  for (const auto& [at, count] : slots()) sum += count;
  return sum;
}

}  // namespace phonesim::profile
