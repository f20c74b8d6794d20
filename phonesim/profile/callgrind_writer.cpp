#include <map>
#include <string>

#include "phonesim/core/hex.h"
#include "phonesim/profile/writers.h"

namespace phonesim::profile {

namespace {

struct Cost {
  std::uint32_t address;
  int line;
  std::uint64_t instructions;
};

struct CallOut {
  std::string callee, callee_file;
  std::uint32_t entry, site;
  int entry_line, site_line;
  Recorder::Call call;
};

struct FunctionOut {
  std::string file;  // of its first instruction: where the function is listed
  // By file: inlined code of one function may come from several.
  std::map<std::string, std::vector<Cost>> costs;
  std::vector<CallOut> calls;
};

// What the debug information says of an address: its function looked up once (libdw walks the unit's scopes).
class Names {
 public:
  Names(const ImageLines& lines, const std::string& image) : lines_(lines), image_(image) {}
  std::pair<std::string, SourcePlace> at(std::uint32_t address, bool outermost = false) {
    SourcePlace place = lines_.place(address);
    if (place.file.empty()) place.file = "???";
    std::string& name = (outermost ? outer_ : inner_)[address];
    if (name.empty()) {
      name = lines_.function(address, outermost);
      // Inlined code is named with the function it was compiled into: each place it was inlined at costs apart.
      if (!outermost)
        if (std::string outer = lines_.function(address, true); outer != name) name += " [inlined into " + outer + "]";
    }
    // Code no symbol names either: one function for the image, its costs still by address.
    if (name.empty()) name = image_ + " (no name)";
    return {name, place};
  }

 private:
  const ImageLines& lines_;
  std::string image_;
  std::map<std::uint32_t, std::string> inner_, outer_;
};

}  // namespace

void write_callgrind(const Recorder& recorder, const std::string& command, std::ostream& out) {
  std::uint64_t total = 0;
  for (const auto& image : recorder.images()) total += image.total();
  out << "# callgrind format\nversion: 1\ncreator: phonesim\ncmd: " << command << "\n";
  for (const auto& image : recorder.images()) out << "# image " << image.name << " " << image.total() << "\n";
  out << "positions: instr line\nevent: Ir : Instructions\nevents: Ir\nsummary: " << total << "\n";

  for (const auto& image : recorder.images()) {
    Names names(*image.lines, image.name);
    std::map<std::string, FunctionOut> functions;
    for (const auto& [address, count] : image.slots()) {
      if (!count) continue;
      auto [name, place] = names.at(address);
      FunctionOut& function = functions[name];
      if (function.file.empty()) function.file = place.file;
      function.costs[place.file].push_back({address, place.line, count});
    }
    for (const auto& [where, call] : image.calls) {
      const auto [site, entry] = where;
      auto [caller, site_place] = names.at(site);
      auto [callee, entry_place] = names.at(entry, true);
      FunctionOut& from = functions[caller];
      if (from.file.empty()) from.file = site_place.file;
      from.calls.push_back({callee, "", entry, site, entry_place.line, site_place.line, call});
      // A callee listed under its own file, whether or not it ran instructions of its own.
      FunctionOut& to = functions[callee];
      if (to.file.empty()) to.file = entry_place.file;
    }

    out << "\nob=" << image.name << "\n";
    for (const auto& [name, function] : functions) {
      out << "fl=" << function.file << "\nfn=" << name << "\n";
      for (const auto& [file, costs] : function.costs) {
        if (file != function.file) out << "fi=" << file << "\n";
        for (const Cost& cost : costs)
          out << hex(cost.address, 8) << " " << cost.line << " " << cost.instructions << "\n";
        if (file != function.file) out << "fi=" << function.file << "\n";
      }
      for (const CallOut& call : function.calls) {
        out << "cfl=" << functions.at(call.callee).file << "\ncfn=" << call.callee << "\ncalls=" << call.call.count
            << " " << hex(call.entry, 8) << " " << call.entry_line << "\n"
            << hex(call.site, 8) << " " << call.site_line << " " << call.call.inclusive << "\n";
      }
    }
  }
  out << "\ntotals: " << total << "\n";
}

}  // namespace phonesim::profile
