// The desk: each image is a host shared object run by the host's own processor, in the process's own memory.
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "phonesim/core/desk_containment.h"
#include "phonesim/core/desk_stack.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/processor.h"

namespace phonesim {

namespace {

struct DeskImage : Image {
  explicit DeskImage(DeskContainment& containment) : containment(containment) {}
  DeskContainment& containment;
  void* handle = nullptr;
  // The copy the dynamic loader mapped, kept while placed: gdb, valgrind and the sanitizers read the image's symbols
  // and lines from the path the loader names.
  std::string copy;

  ~DeskImage() override {
    if (handle) dlclose(handle);
    if (!copy.empty()) ::unlink(copy.c_str());
  }

  std::int32_t call(fw::word procedure, std::initializer_list<fw::word> arguments) override {
    // Every argument is a pointer or an int: the desk's calling convention passes each in the same register
    // whatever its declared type, so one shape of procedure serves them all, as the phone's registers do.
    fw::word words[4] = {};
    std::copy(arguments.begin(), arguments.begin() + std::min<std::size_t>(arguments.size(), 4), words);
    fw::word top;
    PHONESIM_STACK_POINTER(top);
    const DeskStack::Entered entered(top);
    return static_cast<std::int32_t>(
        containment.enter_image(reinterpret_cast<DeskContainment::Procedure>(procedure), words));
  }
};

// A copy of the image in a file of its own: the dynamic loader then maps it anew, with fresh globals, however many
// copies already run (it knows a file it mapped by its device and inode). The copy's name shows the image's.
std::string copy_to_temporary_file(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  std::string copy = std::string(folder && *folder ? folder : "/tmp") + "/phonesim-" + name + "-XXXXXX.elf";
  const int fd = mkstemps(copy.data(), 4);
  if (fd < 0) return {};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done < bytes.size()) {
    ::unlink(copy.c_str());
    return {};
  }
  return copy;
}

struct Extent {
  std::uintptr_t base = 0;
  std::uintptr_t begin = ~std::uintptr_t{0};
  std::uintptr_t end = 0;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> data;
};

int find_extent(dl_phdr_info* info, std::size_t, void* data) {
  auto* extent = static_cast<Extent*>(data);
  if (info->dlpi_addr != extent->base) return 0;
  std::uintptr_t relro_end = 0;  // the loader makes the writable segment read-only up to here once relocated
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (const auto& ph = info->dlpi_phdr[i]; ph.p_type == PT_GNU_RELRO)
      relro_end = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
    extent->begin = std::min(extent->begin, begin);
    extent->end = std::max(extent->end, end);
    const std::uintptr_t writable = std::max(begin, relro_end);
    if (ph.p_flags & PF_W && writable < end) extent->data.emplace_back(writable, end);
  }
  return 1;
}

// Whether the host can read these bytes, asked of the kernel so that a wild address costs no crash.
bool host_readable(fw::word address, std::size_t size) {
  char probe;
  for (fw::word at : {address, address + (size ? size - 1 : 0)}) {
    iovec local{&probe, 1};
    iovec remote{reinterpret_cast<void*>(at), 1};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != 1) return false;
  }
  return true;
}

// The process's own memory: what the firmware handed out, the images, and whatever else the host can read.
class DeskMemory : public Memory {
 public:
  explicit DeskMemory(Phone& phone) : phone_(phone) {}
  std::uint8_t* host(fw::word address, std::size_t size) override {
    if (address < kLowestAddress) return nullptr;
    // The frames of the image code running now are readable and cost the kernel no question.
    if (!phone_.handed_out(address, size) && !DeskStack::here().holds(address, size) && !host_readable(address, size))
      return nullptr;
    return reinterpret_cast<std::uint8_t*>(address);
  }
  fw::word address(const void* host) override { return reinterpret_cast<fw::word>(host); }
  void* allocate(std::size_t size) override {
    // No phone has more memory than 32-bit words count: a bigger block is none, as the phone's processor answers.
    if (size > 0xFFFFFFFFu) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
  }
  void release(void* block) override { std::free(block); }

 private:
  Phone& phone_;
};

class DeskProcessor : public Processor {
 public:
  static constexpr std::size_t kCallers = 4;
  // Made on the thread that runs the images: its stack is theirs.
  explicit DeskProcessor(Phone& phone) : memory_(phone), containment_(*this) {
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
  std::string_view cpu_option() const override { return "desk"; }
  bool records_in_phone_words() const override { return false; }
  Memory& memory() override { return memory_; }

  std::unique_ptr<Image> place(const std::string& path, const std::string& name, std::string& why) override {
    std::vector<std::uint8_t> bytes;
    if (!read_image_file(path, bytes)) {
      why = "no image " + path;
      return nullptr;
    }
    auto image = std::make_unique<DeskImage>(containment_);
    image->copy = copy_to_temporary_file(bytes, name);
    if (image->copy.empty()) {
      why = "cannot copy the image into the temporary folder (TMPDIR, else /tmp)";
      return nullptr;
    }
    image->handle = dlopen(image->copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image->handle) {
      const char* error = dlerror();
      why = std::string("not a loadable image: ") + (error ? error : "?");
      return nullptr;
    }
    link_map* map = nullptr;
    dlinfo(image->handle, RTLD_DI_LINKMAP, &map);
    image->name = name;
    image->main = reinterpret_cast<fw::word>(dlsym(image->handle, "main"));
    Extent extent;
    extent.base = map ? map->l_addr : 0;
    dl_iterate_phdr(find_extent, &extent);
    image->begin = extent.begin;
    image->end = extent.end;
    image->path = path;
    image->link_begin = extent.begin - extent.base;
    image->data = std::move(extent.data);
    if (!image->main || extent.end == 0) {
      why = "image has no main";
      return nullptr;
    }
    placed_.push_back({name, "-"});
    return image;
  }

  fw::word routine_address(unsigned, fw::word desk_routine) override { return desk_routine; }
  void add_entry(std::uint32_t) override {}
  std::vector<Placed> placed() const override { return placed_; }
  // The host's own stack, walked from here: its frames that lie in the image are the calls that led to the
  // service.
  std::vector<fw::word> callers(const Image& image, fw::word site) override {
    void* frames[32];
    const int count = backtrace(frames, 32);
    std::vector<fw::word> found{site};
    for (int i = 0; i < count && found.size() < kCallers; ++i) {
      const auto address = reinterpret_cast<fw::word>(frames[i]);
      if (image.contains(address) && address != site) found.push_back(address);
    }
    return found;
  }
  bool on_stack(fw::word address) const override { return address >= stack_low_ && address < stack_high_; }
  bool stack_holds(fw::word address, std::size_t size) const override { return DeskStack::here().holds(address, size); }
  std::string run_contained(const std::function<void()>& code) override {
    std::string fault = containment_.run(code);
    // A fault the host signalled jumps out past the frames that would have said so.
    DeskStack::here().clear();
    return fault;
  }
  void set_time_limit(std::chrono::milliseconds limit) override { containment_.set_time_limit(limit); }

 private:
  DeskMemory memory_;
  DeskContainment containment_;
  std::vector<Placed> placed_;
  fw::word stack_low_ = 0;
  fw::word stack_high_ = 0;
};

}  // namespace

std::unique_ptr<Processor> make_desk_processor(Phone& phone) { return std::make_unique<DeskProcessor>(phone); }

}  // namespace phonesim
