// Loading the patch catalogue (description and settings files) against merely reading the same files, both
// through the firmware services of the emulated phone. Usage: tarvel_load_bench DISK0 read|load|memory [REPEAT]
// Prints processor milliseconds per pass (read, load) or the catalogue's memory (memory).
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_setup.h"
#include "frame/services.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/paths.h"
#include "patch_editor/model/stored_settings.h"
#include "phonesim/core/phone.h"

using namespace tarvel;

namespace {

// The bound: every byte of the description and of each settings file read once, nothing made of them.
long readFiles() {
  long total = 0;
  unsigned err = 0;
  std::uint32_t size = 0;
  fw::file_size(kDescriptionPath, &size, &err);
  char* text = static_cast<char*>(fw::malloc(size + 1));
  int handle = fw::fopen(kDescriptionPath, fw::kOpenRead, fw::kModeRead, &err);
  total += fw::fread(handle, text, size, &err);
  fw::fclose(handle, &err);
  fw::mfree(text);
  std::uint8_t image[kSettingsImageSize];
  fw::DirEntry entry;
  if (fw::find_first(&entry, kSettingsMask, &err)) {
    do {
      std::string path = std::string(kEditorFolder) + entry.file_name;
      handle = fw::fopen(path.c_str(), fw::kOpenRead, fw::kModeRead, &err);
      total += fw::fread(handle, image, sizeof image, &err);
      fw::fclose(handle, &err);
    } while (fw::find_next(&entry, &err));
  }
  fw::find_close(&entry, &err);
  return total;
}

void loadCatalogue() {
  require_setup(getAllPatchData() == kLoaded, "the description was not read");
  freeCatalogue();
  patch_n = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DISK0 read|load|memory [REPEAT]\n", argv[0]);
    return 2;
  }
  phonesim::Phone::Options options;
  options.disk0 = argv[1];
  phonesim::Phone phone(options);
  phone.log.set_quiet(true);
  const std::string mode = argv[2];
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 10;

  ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize));
  require_setup(ptc_buf != nullptr, "no memory for the settings image");
  if (mode == "memory") {
    // The memory the model holds: every allocation of the firmware counted by its requested size.
  std::map<fw::word, std::size_t> blocks;
    std::size_t held = 0;
    phone.add_service(0x14, [&](phonesim::Phone& p, const phonesim::Args& a) {
      void* block = p.heap.allocate(a[0], p.caller());
      blocks[reinterpret_cast<fw::word>(block)] = a[0];
      held += a[0];
      return reinterpret_cast<fw::word>(block);
    });
    phone.add_service(0x15, [&](phonesim::Phone& p, const phonesim::Args& a) {
      auto it = blocks.find(a[0]);
      if (it != blocks.end()) {
        held -= it->second;
        blocks.erase(it);
      }
      p.heap.release(a[0]);
      return fw::word{0};
    });

    const std::size_t before = held;
    const std::size_t blocksBefore = blocks.size();
    require_setup(getAllPatchData() == kLoaded, "the description was not read");
    std::size_t items = 0;
    for (PatchConfig* p = ptcfgtop; p; p = p->next)
      for (PatchItem* i = p->root.items; i; i = i->next) ++items;
    std::printf("patches %d items(root level) %zu bytes %zu blocks %zu\n", patch_n, items, held - before,
                blocks.size() - blocksBefore);
    freeCatalogue();
    return 0;
  }
  long sink = 0;
  // The files must be there to be read: a pass over none would time nothing.
  require_setup(mode != "read" || readFiles() > 0, "the description and settings files were not read");
  // Processor time of this process: the machine is shared, and both passes are work of the processor once the
  // files are in the host's cache.
  const std::clock_t start = std::clock();
  for (int i = 0; i < repeat; ++i) {
    if (mode == "read")
      sink += readFiles();
    else
      loadCatalogue();
  }
  const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / repeat;
  std::printf("%.3f\n", ms);
  fw::mfree(ptc_buf);
  return sink < 0 ? 1 : 0;
}
