/*
 * Maps an ELF image's code addresses to source lines, function names and symbols using the symbol
 * table and the DWARF debug information. The constructor reads executable section ranges and
 * symbols first, because the line and function readers drop anything that in_code rejects. Scopes
 * of compiled and inlined functions are read lazily on the first innermost_scope query. Each
 * lookup is a binary search over a vector sorted by start address: it takes the last entry
 * starting at or before the address, then checks that entry's end. call() walks the concrete chain
 * of functions so that code of frame functions is reported where it was inlined.
 */
#include "phonesim/profile/image_lines.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace phonesim::profile {

namespace {

// On failure the name comes back as given, so plain C names pass through. The buffer from
// __cxa_demangle is allocated with malloc and is freed here.
std::string demangled(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || !plain) return name;
  std::string text = plain;
  std::free(plain);
  return text;
}

// A function's name as a person reads it: C++ names demangled, with their parameters.
std::string name_of(Dwarf_Die* die) {
  Dwarf_Attribute attribute;
  // Linkage names come first so that C++ functions get their demangled signature; the bare
  // DW_AT_name is only a fallback. dwarf_attr_integrate also follows a DIE's abstract origin or
  // specification to find the name.
  for (int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name, DW_AT_name})
    if (dwarf_attr_integrate(die, name, &attribute))
      if (const char* text = dwarf_formstring(&attribute)) return demangled(text);
  return "(no name)";
}

// Source paths as the unit names them may be relative to where it was compiled: made whole, so that every
// reader finds the file.
std::string absolute(const char* path, Dwarf_Die& cu) {
  // Example: "src/a.cpp" under the compilation directory "/b/build" becomes "/b/build/src/a.cpp",
  // and "../x.h" becomes "/b/x.h" once normalized.
  std::filesystem::path file(path);
  if (file.is_relative()) {
    Dwarf_Attribute attribute;
    const char* folder = dwarf_formstring(dwarf_attr(&cu, DW_AT_comp_dir, &attribute));
    // When the unit names no compilation directory, the path stays relative.
    if (folder) file = std::filesystem::path(folder) / file;
  }
  return file.lexically_normal().string();
}

bool is_function(Dwarf_Die* die) {
  const int tag = dwarf_tag(die);
  return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine;
}

// Appends the functions under `parent` whose code holds `address`, outermost first.
void holding_functions(Dwarf_Die& parent, std::uint32_t address, std::vector<Dwarf_Die>& chain) {
  Dwarf_Die child;
  if (dwarf_child(&parent, &child) != 0) return;
  do {
    const int tag = dwarf_tag(&child);
    // Namespaces and classes are searched but never recorded themselves. A function found inside
    // one ends the search of this level.
    if (tag == DW_TAG_namespace || tag == DW_TAG_class_type || tag == DW_TAG_structure_type) {
      const std::size_t before = chain.size();
      holding_functions(child, address, chain);
      if (chain.size() != before) return;
    } else if ((is_function(&child) || tag == DW_TAG_lexical_block) && dwarf_haspc(&child, address) == 1) {
      if (is_function(&child)) chain.push_back(child);
      holding_functions(child, address, chain);
      // Only the first child that holds the address is followed; its siblings are not searched.
      return;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

// Hands `add` the ranges of every function under `parent` (compiled or inlined): each range, how deep the function
// nests (`depth` for the ones directly under `parent`) and its entry's offset.
template <typename Add>
void read_scopes(Dwarf_Die& parent, int depth, const Add& add) {
  Dwarf_Die child;
  if (dwarf_child(&parent, &child) != 0) return;
  do {
    const int tag = dwarf_tag(&child);
    const bool function = is_function(&child);
    if (function) {
      Dwarf_Addr base, begin, end;
      // dwarf_ranges returns the offset for the next call, 0 when done and -1 on error. A function
      // with several ranges hands each of them to add.
      for (std::ptrdiff_t at = 0; (at = dwarf_ranges(&child, at, &base, &begin, &end)) > 0;)
        add(begin, end, depth, dwarf_dieoffset(&child));
    }
    // Depth grows only when going through a function. Example: a function inside a namespace is at
    // depth 0, and a call inlined into it is at depth 1.
    if (function || tag == DW_TAG_lexical_block || tag == DW_TAG_namespace || tag == DW_TAG_class_type ||
        tag == DW_TAG_structure_type)
      read_scopes(child, depth + (function ? 1 : 0), add);
  } while (dwarf_siblingof(&child, &child) == 0);
}

}  // namespace

ImageLines::ImageLines(const std::string& path) {
  // Each failure returns early and leaves the later members empty; the destructor releases only
  // what was opened.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  // libelf requires elf_version to be called before elf_begin.
  elf_version(EV_CURRENT);
  elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
  if (!elf_) return;
  // Sections are read first: read_lines, read_functions and the scope reader all filter through
  // in_code, which relies on code_.
  read_sections();
  dwarf_ = dwarf_begin_elf(elf_, DWARF_C_READ, nullptr);
  if (!dwarf_) return;
  read_lines();
  read_functions();
}

ImageLines::~ImageLines() {
  if (dwarf_) dwarf_end(dwarf_);
  if (elf_) elf_end(elf_);
  if (fd_ >= 0) close(fd_);
}

void ImageLines::read_sections() {
  for (Elf_Scn* section = elf_nextscn(elf_, nullptr); section; section = elf_nextscn(elf_, section)) {
    GElf_Shdr header;
    if (!gelf_getshdr(section, &header)) continue;
    if ((header.sh_flags & SHF_EXECINSTR) && header.sh_size)
      code_.emplace_back(header.sh_addr, header.sh_addr + header.sh_size);
    if (header.sh_type != SHT_SYMTAB) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    // A table with an entry size of 0 is treated as empty rather than divided by.
    const std::size_t count = header.sh_entsize ? header.sh_size / header.sh_entsize : 0;
    for (std::size_t i = 0; data && i < count; ++i) {
      GElf_Sym symbol;
      if (!gelf_getsym(data, static_cast<int>(i), &symbol)) continue;
      const int type = GELF_ST_TYPE(symbol.st_info);
      const char* name = elf_strptr(elf_, header.sh_link, symbol.st_name);
      if (type == STT_OBJECT && name && symbol.st_size) {
        const auto begin = static_cast<std::uint32_t>(symbol.st_value);
        objects_.push_back({begin, begin + static_cast<std::uint32_t>(symbol.st_size), demangled(name)});
      }
      if (type != STT_FUNC) continue;
      // Thumb functions' symbols are odd.
      const auto begin = static_cast<std::uint32_t>(symbol.st_value & ~1u);
      if (name && symbol.st_size) symbols_.push_back({begin, begin + static_cast<std::uint32_t>(symbol.st_size), demangled(name)});
      // Entries take every function symbol, including those with no name or a size of zero.
      entries_.insert(begin);
    }
  }
  // holding() searches these by begin, so both lists must stay sorted.
  for (auto* symbols : {&symbols_, &objects_})
    std::sort(symbols->begin(), symbols->end(), [](const Symbol& a, const Symbol& b) { return a.begin < b.begin; });
}

const ImageLines::Symbol* ImageLines::holding(const std::vector<Symbol>& symbols, std::uint32_t address) {
  auto it = std::upper_bound(symbols.begin(), symbols.end(), address,
                             [](std::uint32_t a, const Symbol& s) { return a < s.begin; });
  // An address before the first symbol, or past the end of the closest symbol before it, falls in
  // a gap and gets null.
  if (it == symbols.begin() || address >= std::prev(it)->end) return nullptr;
  return &*std::prev(it);
}

std::string ImageLines::object(std::uint32_t address) const {
  const Symbol* at = holding(objects_, address);
  return at ? at->name : std::string();
}

std::string ImageLines::symbol(std::uint32_t address) const {
  const Symbol* at = symbol_at(address);
  return at ? at->name : std::string();
}

std::pair<std::uint32_t, std::uint32_t> ImageLines::extent(std::uint32_t address) const {
  const Symbol* at = symbol_at(address);
  return at ? std::make_pair(at->begin, at->end) : std::make_pair(0u, 0u);
}

// The whole range must fit inside one executable section; a range that crosses two sections is
// rejected.
bool ImageLines::in_code(std::uint64_t begin, std::uint64_t end) const {
  return std::any_of(code_.begin(), code_.end(),
                     [&](const auto& range) { return begin >= range.first && end <= range.second; });
}

void ImageLines::read_lines() {
  std::map<std::string, int> file_index;
  Dwarf_Off offset = 0, next;
  std::size_t header;
  while (dwarf_nextcu(dwarf_, offset, &next, &header, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die cu;
    Dwarf_Lines* lines;
    std::size_t count;
    if (dwarf_offdie(dwarf_, offset + header, &cu) && dwarf_getsrclines(&cu, &lines, &count) == 0) {
      // Each row ends where the next row starts, so the table's last row only serves as the end of
      // the one before it.
      for (std::size_t i = 0; i + 1 < count; ++i) {
        Dwarf_Line* line = dwarf_onesrcline(lines, i);
        Dwarf_Line* after = dwarf_onesrcline(lines, i + 1);
        Dwarf_Addr address, until;
        int number;
        bool sequence_end;
        dwarf_lineaddr(line, &address);
        dwarf_lineaddr(after, &until);
        dwarf_lineno(line, &number);
        dwarf_lineendsequence(line, &sequence_end);
        // Code the linker dropped keeps its rows, at addresses outside the image.
        if (sequence_end || number <= 0 || until <= address || !in_code(address, until)) continue;
        const char* name = dwarf_linesrc(line, nullptr, nullptr);
        if (!name) continue;
        const std::string file = absolute(name, cu);
        // Each distinct absolute path is stored once in files_, and rows refer to it by index.
        const auto [it, added] = file_index.emplace(file, static_cast<int>(files_.size()));
        if (added) files_.push_back(file);
        rows_.push_back({static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(until), it->second, number});
      }
    }
    offset = next;
  }
  // Units arrive in file order, not address order, so row_at's binary search needs this sort.
  std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.address < b.address; });
}

void ImageLines::read_functions() {
  Dwarf_Off offset = 0, next;
  std::size_t header;
  while (dwarf_nextcu(dwarf_, offset, &next, &header, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die cu, die;
    if (dwarf_offdie(dwarf_, offset + header, &cu) && dwarf_child(&cu, &die) == 0) {
      // Functions are the unit's children, or children of its namespaces and classes.
      std::vector<Dwarf_Die> pending{die};
      while (!pending.empty()) {
        Dwarf_Die at = pending.back();
        pending.pop_back();
        do {
          const int tag = dwarf_tag(&at);
          Dwarf_Addr low;
          // The one-byte check keeps functions whose entry is in code; declarations without a low
          // pc and dropped functions are skipped.
          if (tag == DW_TAG_subprogram && dwarf_lowpc(&at, &low) == 0 && in_code(low, low + 1)) {
            Function function{name_of(&at), "", 0, static_cast<std::uint32_t>(low)};
            if (const char* file = dwarf_decl_file(&at)) function.file = absolute(file, cu);
            dwarf_decl_line(&at, &function.line);
            functions_.push_back(std::move(function));
            // Entries gather both symbol starts and DWARF entry points, so a function missing from
            // either source is still known.
            entries_.insert(static_cast<std::uint32_t>(low));
          } else if (tag == DW_TAG_namespace || tag == DW_TAG_class_type || tag == DW_TAG_structure_type) {
            Dwarf_Die child;
            if (dwarf_child(&at, &child) == 0) pending.push_back(child);
          }
        } while (dwarf_siblingof(&at, &at) == 0);
      }
    }
    offset = next;
  }
}

const ImageLines::Row* ImageLines::row_at(std::uint32_t address) const {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), address,
                             [](std::uint32_t a, const Row& row) { return a < row.address; });
  if (it == rows_.begin()) return nullptr;
  --it;
  // The closest row starting at or before the address must also reach past it; addresses in gaps
  // between rows give null.
  return address < it->end ? &*it : nullptr;
}

SourcePlace ImageLines::place(std::uint32_t address) const {
  const Row* row = row_at(address);
  if (!row) return {};
  return {files_[static_cast<std::size_t>(row->file)], row->line};
}

const ImageLines::Scope* ImageLines::innermost_scope(std::uint32_t address) const {
  // Built once, on first use, even from const calls; the fields it sets must be mutable.
  if (!scopes_read_) {
    scopes_read_ = true;
    Dwarf_Off offset = 0, next;
    std::size_t header;
    const auto add = [this](Dwarf_Addr begin, Dwarf_Addr end, int depth, Dwarf_Off die) {
      // Empty ranges and ranges outside code, such as functions the linker dropped, are skipped.
      if (begin < end && in_code(begin, end))
        scopes_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), depth, die});
    };
    while (dwarf_nextcu(dwarf_, offset, &next, &header, nullptr, nullptr, nullptr) == 0) {
      Dwarf_Die cu;
      if (dwarf_offdie(dwarf_, offset + header, &cu)) read_scopes(cu, 0, add);
      offset = next;
    }
    // When two scopes begin at the same address, the deeper one sorts later, so the backward walk
    // below meets it first.
    std::stable_sort(scopes_.begin(), scopes_.end(), [](const Scope& a, const Scope& b) {
      return a.begin != b.begin ? a.begin < b.begin : a.depth < b.depth;
    });
  }
  // Scopes nest: of those that begin at or before the address, the last that holds it is the innermost.
  auto it = std::upper_bound(scopes_.begin(), scopes_.end(), address,
                             [](std::uint32_t a, const Scope& s) { return a < s.begin; });
  // Example: scopes [0x100,0x200) at depth 0 and [0x140,0x160) at depth 1. For 0x150 the first
  // scope checked is the 0x140 one, which holds it. For 0x170 that scope ends too soon and the
  // walk goes back to [0x100,0x200).
  while (it != scopes_.begin())
    if (const Scope& scope = *--it; address < scope.end) return &scope;
  return nullptr;
}

std::string ImageLines::function(std::uint32_t address, bool outermost) const {
  // Without debug information, only the symbol table names code.
  if (!dwarf_) return symbol(address);
  if (!outermost) {
    // Code not inlined is named as its symbol is, which gives internal functions their namespace.
    const Scope* scope = innermost_scope(address);
    Dwarf_Die die;
    if (!scope || !dwarf_offdie(dwarf_, scope->die, &die)) return symbol(address);
    // A compiled function takes its symbol's name if it has one; inlined code takes the DWARF name
    // of the function that was inlined.
    std::string name = dwarf_tag(&die) == DW_TAG_subprogram ? symbol(address) : std::string();
    return name.empty() ? name_of(&die) : name;
  }
  // The function compiled is the symbol's: libdw's scopes of inlined code lead to its abstract definition, not to
  // the function it was inlined into.
  if (std::string name = symbol(address); !name.empty()) return name;
  // Code no symbol holds: the outermost compiled function the debug information puts it in.
  Dwarf_Die cu;
  if (!dwarf_addrdie(dwarf_, address, &cu)) return {};
  Dwarf_Die* scopes = nullptr;
  const int count = dwarf_getscopes(&cu, address, &scopes);
  std::string name;
  // Each function overwrites the name, so the outermost one wins. Once a name is set, only a
  // subprogram can replace it.
  for (int i = 0; i < count; ++i)  // innermost first
    if (is_function(&scopes[i]) && (name.empty() || dwarf_tag(&scopes[i]) == DW_TAG_subprogram))
      name = name_of(&scopes[i]);
  // The array comes from malloc; when count is not positive, scopes stays null and freeing it does
  // nothing.
  std::free(scopes);
  return name;
}

bool ImageLines::frame_function(const std::string& name) {
  // A template's name begins with its result's type.
  const std::size_t at = name.find("fw::");
  // Examples: "fw::A::f()" and "void fw::g<int>(int)" are frame functions. "myfw::h()" is not, and
  // "std::vector<fw::X>::at(int)" is not either, because the 'fw::' is preceded by a '<'.
  return at != std::string::npos && at < name.find('(') && (at == 0 || name[at - 1] == ' ');
}

ImageLines::Call ImageLines::call(std::uint32_t address) const {
  // The plain answer, which the walk below may replace with call sites.
  Call found{function(address), place(address)};
  Dwarf_Die cu;
  if (!dwarf_ || !dwarf_addrdie(dwarf_, address, &cu)) return found;
  // The concrete functions that hold the address, outermost first (libdw's scopes of inlined code lead to their
  // abstract definitions instead).
  std::vector<Dwarf_Die> chain;
  holding_functions(cu, address, chain);
  Dwarf_Files* files = nullptr;
  if (dwarf_getsrcfiles(&cu, &files, nullptr) != 0) return found;
  // Innermost first: while the code is a frame function inlined into another, the call is where it was inlined.
  for (std::size_t i = chain.size(); i-- > 1;) {
    Dwarf_Die& inlined = chain[i];
    // The walk stops at the first step that is not an inlined frame function.
    if (dwarf_tag(&inlined) != DW_TAG_inlined_subroutine || !frame_function(name_of(&inlined))) break;
    Dwarf_Attribute attribute;
    Dwarf_Word line = 0, file = 0;
    if (dwarf_formudata(dwarf_attr(&inlined, DW_AT_call_line, &attribute), &line) != 0 ||
        dwarf_formudata(dwarf_attr(&inlined, DW_AT_call_file, &attribute), &file) != 0)
      break;
    // DW_AT_call_file is an index into the unit's file table.
    const char* path = dwarf_filesrc(files, file, nullptr, nullptr);
    if (!path) break;
    found.place = {absolute(path, cu), static_cast<int>(line)};
    found.function = i == 1 ? function(address, true) : name_of(&chain[i - 1]);
  }
  return found;
}

}  // namespace phonesim::profile
