#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "phonesim/profile/writers.h"

namespace phonesim::profile {

namespace {

struct FileOut {
  std::map<int, std::uint64_t> lines;          // the times each line ran
  std::map<std::string, std::pair<int, std::uint64_t>> functions;  // by name: its line, the times it was entered
};

}  // namespace

void write_lcov(const Recorder& recorder, std::ostream& out) {
  for (const auto& image : recorder.images()) {
    const ImageLines& lines = *image.lines;
    if (!lines.has_lines()) continue;
    const auto slots = image.slots();
    auto ran = [&](std::uint32_t address) {
      const auto it = slots.find(address);
      return it == slots.end() ? std::uint64_t{0} : it->second;
    };
    std::map<std::string, FileOut> files;
    // A line ran as often as the most run of its instructions: a loop's body counts its rounds, not its
    // instructions.
    for (const ImageLines::Row& row : lines.rows()) {
      std::uint64_t& count = files[lines.files()[static_cast<std::size_t>(row.file)]].lines[row.line];
      for (std::uint32_t at = row.address; at < row.end; at += 2) count = std::max(count, ran(at));
    }
    for (const Function& function : lines.functions()) {
      if (function.file.empty()) continue;
      // Two copies under one name (a static function in two units) are one function to the reader.
      auto& [line, entered] = files[function.file].functions[function.name];
      if (!line) line = function.line;
      entered += ran(function.entry & ~1u);
    }
    for (const auto& [file, data] : files) {
      // Sources not on this machine (the compiler's own library) cannot be shown beside their counts.
      if (!std::filesystem::exists(file)) continue;
      out << "TN:" << image.name << "\nSF:" << file << "\n";
      std::size_t functions_hit = 0, lines_hit = 0;
      for (const auto& [name, function] : data.functions) out << "FN:" << function.first << "," << name << "\n";
      for (const auto& [name, function] : data.functions) {
        out << "FNDA:" << function.second << "," << name << "\n";
        functions_hit += function.second > 0;
      }
      out << "FNF:" << data.functions.size() << "\nFNH:" << functions_hit << "\n";
      for (const auto& [line, count] : data.lines) {
        out << "DA:" << line << "," << count << "\n";
        lines_hit += count > 0;
      }
      out << "LF:" << data.lines.size() << "\nLH:" << lines_hit << "\nend_of_record\n";
    }
  }
}

}  // namespace phonesim::profile
