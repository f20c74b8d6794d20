#include "phonesim/core/images.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace phonesim {

namespace {

// A copy of the image in its own memory file: the dynamic loader then maps it anew, with fresh globals, however
// many copies already run.
int copy_to_memory_file(const std::string& path, const std::string& name) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int fd = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

// An image on the desk: a shared object the dynamic loader placed, run by the host's own processor.
struct DeskImage : Image {
  void* handle = nullptr;
  int memory_file = -1;  // kept open while placed: the loader knows images by the path it opened

  ~DeskImage() override {
    dlclose(handle);
    ::close(memory_file);
  }

  std::int32_t call(fw::word procedure, std::initializer_list<fw::word> arguments) override {
    // Every argument is a pointer or an int: the desk's calling convention passes each in the same register
    // whatever its declared type, so one shape of procedure serves them all, as the phone's registers do.
    using Procedure = fw::word (*)(fw::word, fw::word, fw::word, fw::word);
    fw::word words[4] = {};
    std::copy(arguments.begin(), arguments.begin() + std::min<std::size_t>(arguments.size(), 4), words);
    return static_cast<std::int32_t>(reinterpret_cast<Procedure>(procedure)(words[0], words[1], words[2], words[3]));
  }
};

struct Extent {
  std::uintptr_t base;
  std::uintptr_t begin = ~std::uintptr_t{0};
  std::uintptr_t end = 0;
};

int find_extent(dl_phdr_info* info, std::size_t, void* data) {
  auto* extent = static_cast<Extent*>(data);
  if (info->dlpi_addr != extent->base) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    extent->begin = std::min<std::uintptr_t>(extent->begin, info->dlpi_addr + ph.p_vaddr);
    extent->end = std::max<std::uintptr_t>(extent->end, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  return 1;
}

}  // namespace

Images::~Images() = default;

Image* Images::place(const std::string& dir, const std::string& name, std::string& why) {
  // An image is named, not pathed: nothing outside the elf folder is placed.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
      name[0] == '.') {
    why = "no image named " + name;
    return nullptr;
  }
  const std::string path = dir + "/" + name + ".elf";
  const int fd = copy_to_memory_file(path, name);
  if (fd < 0) {
    why = "no image " + path;
    return nullptr;
  }
  void* handle = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ::close(fd);
    const char* error = dlerror();
    why = std::string("not a loadable image: ") + (error ? error : "?");
    return nullptr;
  }
  link_map* map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  auto image = std::make_unique<DeskImage>();
  image->name = name;
  image->handle = handle;
  image->memory_file = fd;
  image->main = reinterpret_cast<fw::word>(dlsym(handle, "main"));
  Extent extent{map ? map->l_addr : 0};
  dl_iterate_phdr(find_extent, &extent);
  image->begin = extent.begin;
  image->end = extent.end;
  if (!image->main || extent.end == 0) {
    why = "image has no main";
    return nullptr;
  }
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
