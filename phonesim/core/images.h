// The loader: places a deliverable's image so that every placing has its own globals, and frees it again.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

namespace profile {
class ImageLines;
}

// One placed copy of an image: where it lies, and how the firmware calls into its code.
struct Image {
  virtual ~Image() = default;
  // Calls the image's procedure at `procedure` with word arguments (at most four, as every procedure the firmware
  // calls takes) and returns what it returns, an int or nothing.
  virtual std::int32_t call(fw::word procedure, std::initializer_list<fw::word> arguments) = 0;
  // Handed to the free routine: where the processor can tell, no instruction of it runs from now on (its memory
  // goes once the call that freed it has returned).
  virtual void retire() {}

  std::string name;
  std::optional<std::string> argument;  // what the loader handed main, for a start of the same again
  std::uintptr_t begin = 0;  // the image's first byte, as the image itself sees it
  std::uintptr_t end = 0;
  fw::word main = 0;
  std::string path;               // the file it was placed from
  std::uintptr_t link_begin = 0;  // `begin` as the file's symbols and debug information number it
  std::shared_ptr<const profile::ImageLines> lines;  // the file's, read at the first question (image_places.h)
  bool freeing = false;  // handed to the free routine; removed once its code has returned
  bool stopped = false;  // faulted; its code never runs again

  // Where its writable data lies (its code and constants are the rest of [begin, end)).
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> data;

  bool contains(std::uintptr_t address, std::size_t size = 1) const {
    return address >= begin && address <= end && size <= end - address;
  }
  bool data_holds(std::uintptr_t address, std::size_t size) const {
    for (const auto& [low, high] : data)
      if (address >= low && address <= high && size <= high - address) return true;
    return false;
  }
};

class Processor;

// The bytes of an image file: a regular file only, so that no device or pipe is read.
bool read_image_file(const std::string& path, std::vector<std::uint8_t>& bytes);

// The processor an image file was built for, from its ELF header: the phone's 32-bit ARM or the machine phonesim
// itself runs on.
struct BuiltFor {
  std::string cpu;     // as --cpu names the processor that runs it
  std::string called;  // what the image is then called
};
// Nothing for a file built for neither.
std::optional<BuiltFor> built_for(const std::string& path);

class Images {
 public:
  ~Images();
  // Places `dir`/`name`.elf on the processor; on failure returns null and says why in `why`, and for an image
  // built for another processor, which --cpu it needs.
  Image* place(Processor& processor, const std::string& dir, const std::string& name, std::string& why);
  // Forgets `image` and gives its memory back.
  void remove(Image* image);
  Image* at(std::uintptr_t begin);
  // Whether `image` is still placed (it may have been freed meanwhile).
  bool holds(const Image* image) const;
  Image* containing(std::uintptr_t address, std::size_t size = 1) const;
  const std::list<std::unique_ptr<Image>>& all() const { return images_; }
  bool empty() const { return images_.empty(); }

 private:
  std::list<std::unique_ptr<Image>> images_;
};

}  // namespace phonesim
