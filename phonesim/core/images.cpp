/*
 * Reads image files, tells from an ELF header which processor a file was built for, and keeps the
 * list of placed images. Placing checks the name and hands the file to the Processor. On failure,
 * it adds which --cpu the file needs when its header names the other processor. Lookups over the
 * list are linear searches.
 */
#include "phonesim/core/images.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "phonesim/core/processor.h"

namespace phonesim {

bool read_image_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  // The error_code form makes a missing or unreadable path return false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

namespace {

// An ELF header's identification and machine: enough to tell which processor a file was built for.
struct ElfKind {
  bool elf = false;
  std::uint8_t word_class = 0;
  std::uint8_t byte_order = 0;
  std::uint16_t machine = 0;
  bool operator==(const ElfKind&) const = default;
};

ElfKind elf_kind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The four bytes after the identification are e_type then e_machine, so bytes EI_NIDENT + 2 and
  // + 3 hold the machine in the file's byte order.
  unsigned char header[EI_NIDENT + 4] = {};
  // A short file or wrong magic yields a default ElfKind, whose elf is false.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return {};
  const bool little = header[EI_DATA] == ELFDATA2LSB;
  const auto machine = static_cast<std::uint16_t>(little ? header[EI_NIDENT + 2] | header[EI_NIDENT + 3] << 8
                                                         : header[EI_NIDENT + 2] << 8 | header[EI_NIDENT + 3]);
  return {true, header[EI_CLASS], header[EI_DATA], machine};
}

}  // namespace

std::optional<BuiltFor> built_for(const std::string& path) {
  const ElfKind kind = elf_kind(path);
  if (!kind.elf) return {};
  if (kind == ElfKind{true, ELFCLASS32, ELFDATA2LSB, EM_ARM}) return BuiltFor{"arm", "a phone image"};
  // Read once from phonesim's own executable; any file sharing its class, byte order and machine
  // counts as a desk image.
  static const ElfKind desk = elf_kind("/proc/self/exe");
  if (kind == desk) return BuiltFor{"desk", "a desk image"};
  return {};
}

Images::~Images() = default;

Image* Images::place(Processor& processor, const std::string& dir, const std::string& name, std::string& why) {
  // An image is named, not pathed: nothing outside the elf folder is placed.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
      name[0] == '.') {
    why = "no image named " + name;
    return nullptr;
  }
  const std::string path = dir + "/" + name + ".elf";
  std::unique_ptr<Image> image = processor.place(path, name, why);
  if (!image) {
    const std::optional<BuiltFor> built = built_for(path);
    // The processor's own reason stays unless the file was built for a different processor.
    if (built && built->cpu != processor.cpu_option()) why = built->called + ": it runs with --cpu " + built->cpu;
    return nullptr;
  }
  images_.push_back(std::move(image));
  return images_.back().get();
}

void Images::remove(Image* image) {
  for (auto it = images_.begin(); it != images_.end(); ++it)
    if (it->get() == image) {
      // Erasing the unique_ptr destroys the Image; an image not in the list is ignored.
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

Image* Images::containing(std::uintptr_t address, std::size_t size) const {
  for (const auto& image : images_)
    if (image->contains(address, size)) return image.get();
  return nullptr;
}

}  // namespace phonesim
