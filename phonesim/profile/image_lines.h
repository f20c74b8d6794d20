// What a phone image's debug information says of its addresses: the source line and the function (inlined ones
// included) of each, and every line and function the image holds. Read with elfutils' libdw. Addresses are the
// ones the image was linked at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct Dwarf;
struct Elf;

namespace phonesim::profile {

struct SourcePlace {
  std::string file;  // empty where the debug information says nothing of the address
  int line = 0;
};

struct Function {
  std::string name;
  std::string file;
  int line = 0;
  std::uint32_t entry = 0;
};

class ImageLines {
 public:
  // Reads the image at `path`. Without debug information it knows no lines and no functions: has_lines() is
  // false.
  explicit ImageLines(const std::string& path);
  ~ImageLines();
  ImageLines(const ImageLines&) = delete;
  ImageLines& operator=(const ImageLines&) = delete;

  bool has_lines() const { return dwarf_ != nullptr; }
  // The line of the instruction at `address`.
  SourcePlace place(std::uint32_t address) const;
  // The function whose code `address` is: the innermost inlined one where code was inlined, or with
  // `outermost`, the function the instruction lies in as compiled.
  std::string function(std::uint32_t address, bool outermost = false) const;
  // The name of the symbol whose code holds `address`, for code the debug information does not describe (the
  // door's stubs written in assembly, or an image built without it); empty where none does.
  std::string symbol(std::uint32_t address) const;
  // The name of the global object whose symbol holds `address` (a timer record, a buffer); empty where none does.
  std::string object(std::uint32_t address) const;
  // The call in the image's own code that the instruction at `address` belongs to, leaving out the frame's
  // functions inlined into it (fw::): the line of fw::malloc's caller rather than the door's, and the function
  // that line lies in. Empty where the debug information does not say.
  struct Call {
    std::string function;
    SourcePlace place;
  };
  Call call(std::uint32_t address) const;
  // Whether the function named so is one of the frame's service wrappers (fw::), compiled in or inlined.
  static bool frame_function(const std::string& name);
  // Where the code of the symbol holding `address` begins and ends; {0, 0} where no symbol holds it.
  std::pair<std::uint32_t, std::uint32_t> extent(std::uint32_t address) const;
  // Whether a function's code begins at `address` (a call to it begins there).
  bool is_entry(std::uint32_t address) const { return entries_.count(address) != 0; }

  // The line table's rows inside the image, by address: each row covers up to the next one.
  struct Row {
    std::uint32_t address;
    std::uint32_t end;
    int file;  // index into files()
    int line;
  };
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<std::string>& files() const { return files_; }
  // The functions compiled into the image (not those only inlined).
  const std::vector<Function>& functions() const { return functions_; }

 private:
  void read_sections();
  // Whether [begin, end) lies in the image's code: the linker drops unused functions but leaves their debug
  // information, at address 0.
  bool in_code(std::uint64_t begin, std::uint64_t end) const;
  void read_lines();
  void read_functions();
  const Row* row_at(std::uint32_t address) const;
  // A function's code (compiled or inlined) in one of its address ranges, and how deep it nests.
  struct Scope {
    std::uint32_t begin, end;
    int depth;
    std::uint64_t die;  // its entry's offset in the debug information
  };
  // The innermost function whose code `address` is, or null.
  const Scope* innermost_scope(std::uint32_t address) const;

  int fd_ = -1;
  Elf* elf_ = nullptr;
  Dwarf* dwarf_ = nullptr;
  struct Symbol {
    std::uint32_t begin, end;
    std::string name;
  };
  std::vector<Symbol> symbols_;  // functions, by address
  std::vector<Symbol> objects_;  // global objects, by address
  static const Symbol* holding(const std::vector<Symbol>& symbols, std::uint32_t address);
  const Symbol* symbol_at(std::uint32_t address) const { return holding(symbols_, address); }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> code_;
  std::vector<Row> rows_;
  std::vector<std::string> files_;
  std::vector<Function> functions_;
  std::unordered_set<std::uint32_t> entries_;
  // Every function's ranges, by where they begin (the shallower first at one address): read once, when a function
  // is first asked for, instead of libdw walking a unit's scopes for each address.
  mutable std::vector<Scope> scopes_;
  mutable bool scopes_read_ = false;
};

}  // namespace phonesim::profile
