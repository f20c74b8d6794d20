// phoneframe settings: the settings editor on the desk. Shows a settings file's records, sets values by label, and
// makes an image's compiled block into a settings file. The `phoneframe` command runs it for `phoneframe settings`.
#include <filesystem>
#include <iostream>
#include <optional>

#include "phonesim/settings/image_block.h"
#include "phonesim/settings/settings_edit.h"
#include "phonesim/settings/settings_files.h"

namespace {

using namespace phonesim::settings;

// Printed with every refusal, and ahead of kHelp for --help.
constexpr const char* kUsage =
    "usage: phoneframe settings FILE.bcfg [--codepage 1251|1250]                 show every record\n"
    "       phoneframe settings FILE.bcfg [--codepage 1251|1250] 'LABEL=VALUE'...  set values\n"
    "       phoneframe settings IMAGE.elf --defaults [-o FILE.bcfg] ['LABEL=VALUE'...]\n"
    "                                           the image's compiled block: shown, or written as a settings file\n"
    "                                           (its folders made where missing)\n";

constexpr const char* kHelp =
    "\n"
    "A settings file (.bcfg) is the settings block of a resident application, record by record: each with its\n"
    "kind, label, limits and value. The editor shows the records in their levels, and sets values by label:\n"
    "  number   decimal or 0x hex, within the record's limits (a max of 4294967295 sets none)\n"
    "  choice   a choice's name, or the number it stands for\n"
    "  on/off   on or off\n"
    "  text     at most the record's longest, in the file's code page\n"
    "A label several records share is named by its level, 'LEVEL/LABEL', or by its place, 'LABEL#2'. Labels are\n"
    "matched without the blanks they end with. The file keeps its size and every byte but the values set, and is\n"
    "replaced whole. Labels are read in code page 1251 unless --codepage 1250 says otherwise.\n"
    "\n"
    "Exit status: 0 done, 2 a wrong use or a value, label or file the editor refuses (nothing is written).\n";

// Every wrong use ends here with exit status 2, before anything is written.
int wrong(const std::string& why) {
  std::cerr << "phoneframe settings: " << why << "\n" << kUsage << "(phoneframe settings --help tells more)\n";
  return 2;
}

// Checks the ELF magic: 0x7F followed by "ELF" in the first four bytes.
bool is_elf(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> file, output;
  bool defaults = false;
  phonesim::CodePage page = phonesim::CodePage::cp1251;
  std::vector<std::string> changes;
  // Options may come anywhere: the first word that is not an option is the file, and every later
  // one is a LABEL=VALUE change.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (arg == "--defaults") {
      defaults = true;
    } else if (arg == "-o") {
      if (i + 1 >= argc) return wrong("-o needs a file");
      output = argv[++i];
    } else if (arg == "--codepage") {
      // A missing value reads as "", which the next check refuses.
      const std::string value = i + 1 < argc ? argv[++i] : "";
      if (value != "1251" && value != "1250") return wrong("--codepage is 1251 or 1250");
      page = value == "1250" ? phonesim::CodePage::cp1250 : phonesim::CodePage::cp1251;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return wrong("unknown option " + arg);
    } else if (!file) {
      file = arg;
    } else {
      changes.push_back(arg);
    }
  }
  if (!file) return wrong("no file given");
  // These checks refuse option combinations before any file is read.
  if (output && !defaults) return wrong("-o goes with --defaults; a settings file is changed in place");
  if (defaults && !output && !changes.empty()) return wrong("values set on an image's defaults need -o FILE.bcfg");
  try {
    std::vector<Assignment> assignments;
    // Every change is parsed before the file is read, so a malformed change fails without touching
    // the disk.
    for (const std::string& change : changes) assignments.push_back(assignment_of(change));
    std::vector<std::uint8_t> bytes = read_file(*file);
    if (defaults) {
      // With --defaults the image's compiled block replaces the bytes, and everything after works
      // on that block as a settings file.
      bytes = compiled_block(bytes, *file);
    } else if (is_elf(bytes)) {
      return wrong(*file + " is an image: --defaults -o FILE.bcfg makes a settings file of its block");
    }
    const std::vector<Record> records = read_records(bytes);
    check_code_page(records, page);
    // With nothing to set and no output file, the records are listed and nothing is written.
    if (assignments.empty() && !output) {
      std::cout << listing(bytes, records, page);
      return 0;
    }
    // apply changes `bytes` in place and returns a line for each value it set, printed after the
    // write.
    const std::vector<std::string> done = apply(bytes, records, assignments, page);
    const std::string& target = output ? *output : *file;
    // A new file goes where the phone reads it, say disk/ZBin/etc/ of a scenario's disk: its folders are made.
    if (output) {
      const std::filesystem::path folder = std::filesystem::path(*output).parent_path();
      std::error_code ignored;  // a folder that cannot be made is told by the write
      // Errors are ignored here; a folder that could not be made makes replace_file fail.
      if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    }
    replace_file(target, bytes);
    for (const std::string& change : done) std::cout << target << ": " << change << "\n";
    if (output) std::cout << target << ": " << bytes.size() << " bytes, the settings block of " << *file << "\n";
    return 0;
  } catch (const SettingsError& error) {
    std::cerr << "phoneframe settings: " << error.what() << "\n";
    return 2;
  }
}
