#include "phonesim/core/images.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "phonesim/core/processor.h"

namespace phonesim {

bool read_image_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

Images::~Images() = default;

Image* Images::place(Processor& processor, const std::string& dir, const std::string& name, std::string& why) {
  // An image is named, not pathed: nothing outside the elf folder is placed.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
      name[0] == '.') {
    why = "no image named " + name;
    return nullptr;
  }
  std::unique_ptr<Image> image = processor.place(dir + "/" + name + ".elf", name, why);
  if (!image) return nullptr;
  images_.push_back(std::move(image));
  return images_.back().get();
}

void Images::unmap(Image* image) {
  for (auto it = images_.begin(); it != images_.end(); ++it)
    if (it->get() == image) {
      images_.erase(it);
      return;
    }
}

Image* Images::at(std::uintptr_t begin) {
  for (auto& image : images_)
    if (image->begin == begin) return image.get();
  return nullptr;
}

bool Images::holds(const Image* image) const {
  for (const auto& placed : images_)
    if (placed.get() == image) return true;
  return false;
}

Image* Images::containing(std::uintptr_t address, std::size_t size) {
  for (auto& image : images_)
    if (image->contains(address, size)) return image.get();
  return nullptr;
}

}  // namespace phonesim
