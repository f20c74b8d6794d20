// The dynarmic engine, loaded from its module beside phonesim (the build folder) or in ../lib/phonesim (installed)
// the first time a run asks for it.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "phonesim/arm/dynarmic_loading.h"

namespace phonesim::arm {

namespace {

using MakeCpu = PhoneCpu* (*)(FirmwareCallHandler&, Address);

// The module's entry point, or null with why.
MakeCpu entry(std::string& why) {
  static MakeCpu made = nullptr;
  static std::string failed;
  if (made || !failed.empty()) {
    why = failed;
    return made;
  }
  char exe[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string folder = length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : std::string();
  folder = folder.substr(0, folder.rfind('/') + 1);
  for (const std::string& modules : {folder, folder + "../lib/phonesim/"}) {
    // Where the build made a stand-in for LLVM's library, it goes first, so that the module's load takes it for
    // LLVM's; where there is none, the module loads LLVM's own.
    dlopen((modules + "phonesim_llvm_stand_in.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    const std::string path = modules + "phonesim_dynarmic.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      failed += (failed.empty() ? "" : "; ") + std::string(dlerror());
      continue;
    }
    if ((made = reinterpret_cast<MakeCpu>(dlsym(module, "phonesim_dynarmic_cpu")))) {
      failed.clear();
      return made;
    }
    failed += "; " + path + " has no dynarmic engine";
  }
  why = failed;
  return nullptr;
}

}  // namespace

bool dynarmic_loadable(std::string& why) { return entry(why) != nullptr; }

std::unique_ptr<PhoneCpu> make_dynarmic_cpu(FirmwareCallHandler& firmware, Address stacks_base) {
  std::string why;
  const MakeCpu make = entry(why);
  if (!make) throw std::runtime_error("the dynarmic engine: " + why);
  return std::unique_ptr<PhoneCpu>(make(firmware, stacks_base));
}

}  // namespace phonesim::arm
