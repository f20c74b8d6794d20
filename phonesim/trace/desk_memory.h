// The trace's view of memory on the desk, where an image's addresses are the host's own.
#pragma once

#include "phonesim/trace/trace.h"

namespace phonesim {

class Phone;

class DeskMemory : public TracedMemory {
 public:
  // Made on the thread that runs the images: its stack is theirs.
  explicit DeskMemory(const Phone& phone);
  std::optional<std::string> text(fw::word address, std::size_t limit, bool& cut) const override;
  std::optional<std::u16string> wide_text(fw::word address) const override;
  std::string region(fw::word address) const override;

 private:
  const Phone& phone_;
  fw::word stack_low_ = 0;
  fw::word stack_high_ = 0;
};

}  // namespace phonesim
