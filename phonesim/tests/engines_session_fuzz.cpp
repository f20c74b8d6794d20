// Any bytes as a script, run on the phone's processor on each engine with the phone images and the demo's disks:
// the two logs and the disks they leave must be the same, line for line and byte for byte. A difference is a fault
// of one engine; the input that shows it is kept, and both logs are printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "phonesim/arm/arm_processor.h"
#include "phonesim/script.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  std::vector<std::string> log;
  std::map<std::string, std::string> files;  // relative path: bytes
};

std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    char chunk[4096];
    while (const std::size_t n = file ? std::fread(chunk, 1, sizeof chunk, file) : 0) bytes.append(chunk, n);
    if (file) std::fclose(file);
    found[fs::relative(entry.path(), root).string()] = bytes;
  }
  return found;
}

Run run_on(phonesim::ArmEngine engine, const std::string& text) {
  std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/phonesim-engines-XXXXXX");
  const fs::path root = mkdtemp(pattern.data());
  fs::copy(DEMO_DIR "/disk0", root / "disk0", fs::copy_options::recursive);
  fs::copy(DEMO_DIR "/disk4", root / "disk4", fs::copy_options::recursive);
  Run run;
  {
    phonesim::Phone::Options options;
    options.disk0 = root / "disk0";
    options.disk4 = root / "disk4";
    options.elf_dir = ARM_ELF_DIR;
    options.processor = phonesim::arm_processor_on(engine);
    phonesim::Phone phone(options);
    phone.log.set_quiet(true);
    phone.log.set_listener([&](const std::string& line) { run.log.push_back(line); });
    phonesim::Script script(phone, "/nonexistent");
    std::istringstream in(text);
    if (script.load(in, "fuzz") == phonesim::Script::kOk) script.run_loaded();
  }
  run.files = files_under(root);
  fs::remove_all(root);
  return run;
}

// Phone time is cheap only while nothing is due; a script that runs the daemons for long would time the fuzzer out.
bool runs_briefly(const std::string& text) {
  std::istringstream lines(text);
  unsigned long long ticks = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string command;
    unsigned long long n = 0;
    if (words >> command && command == "run" && words >> n) ticks += n;
    if (ticks > 5000) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!runs_briefly(text)) return 0;
  const Run unicorn = run_on(phonesim::ArmEngine::unicorn, text);
  const Run dynarmic = run_on(phonesim::ArmEngine::dynarmic, text);
  if (unicorn.log == dynarmic.log && unicorn.files == dynarmic.files) return 0;
  std::fprintf(stderr, "the engines differ\n--- unicorn's log\n");
  for (const std::string& line : unicorn.log) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "--- dynarmic's log\n");
  for (const std::string& line : dynarmic.log) std::fprintf(stderr, "%s\n", line.c_str());
  for (const auto& [path, bytes] : unicorn.files)
    if (dynarmic.files.count(path) == 0 || dynarmic.files.at(path) != bytes)
      std::fprintf(stderr, "%s differs\n", path.c_str());
  for (const auto& [path, bytes] : dynarmic.files)
    if (unicorn.files.count(path) == 0) std::fprintf(stderr, "%s only on dynarmic\n", path.c_str());
  std::abort();
}
