/*
 * Reads a little-endian 32-bit ARM ELF shared object into an ArmImageFile, then copies it into a
 * block of phone memory and relocates it there. Reader runs its steps in a fixed order, because
 * each fills state the next ones read: the program headers set the link base and the loadable
 * segments, then the dynamic section, symbols and `main` are read, and last the data sections and
 * relocations. Records are read through FileView, which checks every offset against the file's
 * size. A refused file leaves the image empty and puts the reason in `why`.
 */
#include "phonesim/arm/arm_image.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace phonesim::arm {

namespace {

// Reads records out of the file with every offset checked: the file comes from outside.
class FileView {
 public:
  explicit FileView(std::span<const std::uint8_t> file) : file_(file) {}
  template <typename T>
  std::optional<T> at(std::uint64_t offset) const {
    // Comparing the offset with the size first keeps `size - offset` from wrapping. For example,
    // with 100 bytes, offset 96 and an 8-byte T, only 4 bytes remain, so the result is nullopt.
    if (offset > file_.size() || file_.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    // Copying rather than casting reads records at any alignment.
    std::memcpy(&value, file_.data() + offset, sizeof(T));
    return value;
  }
  const std::uint8_t* data() const { return file_.data(); }
  bool holds(std::uint64_t offset, std::uint64_t size) const {
    // The same order of tests keeps the subtraction from wrapping when `offset` lies past the end.
    return offset <= file_.size() && size <= file_.size() - offset;
  }

 private:
  std::span<const std::uint8_t> file_;
};

// One PT_LOAD segment: its link address, its file offset and how many of its bytes the file holds.
// file_offset maps addresses to file bytes through these.
struct Loadable {
  std::uint32_t vaddr, offset, file_size;
};

// What the dynamic section says, by tag.
struct Dynamic {
  // The defaults let an image with no DT_RELENT or DT_PLTREL tag pass finish_dynamic.
  std::uint32_t rel = 0, relsz = 0, relent = sizeof(Elf32_Rel);
  std::uint32_t jmprel = 0, pltrelsz = 0, pltrel = DT_REL;
  std::uint32_t symtab = 0, strtab = 0, strsz = 0, hash = 0;
  bool rela = false, needed = false;
};

class Reader {
 public:
  Reader(std::span<const std::uint8_t> file, ArmImageFile& image, std::string& why)
      : file_(file), image_(image), why_(why) {}

  bool read() {
    const auto header = file_.at<Elf32_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return refuse("not an ELF image");
    if (header->e_ident[EI_CLASS] != ELFCLASS32 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
        header->e_machine != EM_ARM)
      return refuse("not a little-endian 32-bit ARM image");
    if (header->e_type != ET_DYN) return refuse("not a position-independent image");
    if (header->e_phentsize != sizeof(Elf32_Phdr)) return refuse("unknown program header size");
    // The order matters: read_symbols needs dynamic_.symtab, and find_main needs the symbol count
    // that read_symbols sets.
    if (!read_segments(*header) || !read_dynamic() || !read_symbols(*header) || !find_main(*header)) return false;
    read_data_sections(*header);
    return read_relocations(dynamic_.rel, dynamic_.relsz, dynamic_.relent) &&
           read_relocations(dynamic_.jmprel, dynamic_.pltrelsz, sizeof(Elf32_Rel));
  }

 private:
  bool refuse(std::string why) {
    why_ = std::move(why);
    return false;
  }

  bool read_segments(const Elf32_Ehdr& header) {
    // `low` starts at the largest value so the first loadable segment sets it.
    std::uint64_t low = UINT64_MAX, high = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
      const auto ph = file_.at<Elf32_Phdr>(std::uint64_t{header.e_phoff} + i * sizeof(Elf32_Phdr));
      if (!ph) return refuse("truncated program headers");
      if (ph->p_type == PT_DYNAMIC) {
        dynamic_offset_ = ph->p_offset;
        dynamic_size_ = ph->p_filesz;
        has_dynamic_ = true;
      } else if (ph->p_type == PT_INTERP || ph->p_type == PT_TLS) {
        return refuse("a segment the loader does not take");
      }
      if (ph->p_type != PT_LOAD) continue;
      if (ph->p_filesz > ph->p_memsz || !file_.holds(ph->p_offset, ph->p_filesz)) return refuse("truncated segment");
      low = std::min<std::uint64_t>(low, ph->p_vaddr);
      // The sum is 64-bit so a segment near the top of the address space cannot wrap. Segments at
      // 0x0 (0x400 bytes) and 0x8000 (0x1000 bytes) give low 0, high 0x9000 and a span of 0x9000.
      high = std::max<std::uint64_t>(high, std::uint64_t{ph->p_vaddr} + ph->p_memsz);
      loadable_.push_back({ph->p_vaddr, ph->p_offset, ph->p_filesz});
    }
    // The span must hold at least one word, which later keeps `image_.span - 4` in
    // read_relocations from wrapping.
    if (loadable_.empty() || high - low < 4) return refuse("nothing to load");
    if (high - low > kLargestImage) return refuse("does not fit in the phone's memory");
    link_base_ = image_.link_base = static_cast<std::uint32_t>(low);
    image_.span = static_cast<std::uint32_t>(high - low);
    // A segment's memory beyond its file bytes stays zero in the block.
    for (const Loadable& l : loadable_) image_.segments.push_back({l.offset, l.vaddr - link_base_, l.file_size});
    return true;
  }

  // Section headers are not needed to load an image: a file without them (or with broken ones) has all its block
  // as data.
  void read_data_sections(const Elf32_Ehdr& header) {
    if (header.e_shentsize == sizeof(Elf32_Shdr))
      for (unsigned i = 0; i < header.e_shnum; ++i) {
        const auto sh = file_.at<Elf32_Shdr>(std::uint64_t{header.e_shoff} + i * sizeof(Elf32_Shdr));
        if (!sh) break;
        const std::uint32_t wanted = SHF_ALLOC | SHF_WRITE;
        // Only sections that are both allocated and writable, non-empty and wholly inside the span
        // count as data.
        if ((sh->sh_flags & wanted) != wanted || sh->sh_size == 0 || sh->sh_addr < link_base_ ||
            std::uint64_t{sh->sh_addr} - link_base_ + sh->sh_size > image_.span)
          continue;
        image_.data.emplace_back(sh->sh_addr - link_base_, sh->sh_addr - link_base_ + sh->sh_size);
      }
    if (image_.data.empty()) image_.data.emplace_back(0, image_.span);
  }

  // The file bytes behind the image's addresses [vaddr, vaddr + size), or nothing.
  std::optional<std::uint64_t> file_offset(std::uint32_t vaddr, std::uint64_t size) const {
    for (const Loadable& l : loadable_)
      if (vaddr >= l.vaddr && vaddr - l.vaddr <= l.file_size && size <= l.file_size - (vaddr - l.vaddr))
        return std::uint64_t{l.offset} + (vaddr - l.vaddr);
    return std::nullopt;
  }

  bool read_dynamic() {
    if (!has_dynamic_) return true;  // nothing to relocate, and no `main` to find but by sections
    if (!file_.holds(dynamic_offset_, dynamic_size_)) return refuse("truncated dynamic section");
    // The walk stops at DT_NULL, or at the last whole entry that fits in the segment.
    for (std::uint64_t at = dynamic_offset_; at + sizeof(Elf32_Dyn) <= dynamic_offset_ + dynamic_size_;
         at += sizeof(Elf32_Dyn)) {
      // The holds check and the loop bound keep each entry inside the file, so the optional is
      // never empty here.
      const Elf32_Dyn entry = *file_.at<Elf32_Dyn>(at);
      const std::uint32_t value = entry.d_un.d_val;
      switch (entry.d_tag) {
        case DT_NULL: return finish_dynamic();
        case DT_REL: dynamic_.rel = value; break;
        case DT_RELSZ: dynamic_.relsz = value; break;
        case DT_RELENT: dynamic_.relent = value; break;
        case DT_JMPREL: dynamic_.jmprel = value; break;
        case DT_PLTRELSZ: dynamic_.pltrelsz = value; break;
        case DT_PLTREL: dynamic_.pltrel = value; break;
        case DT_SYMTAB: dynamic_.symtab = value; break;
        case DT_STRTAB: dynamic_.strtab = value; break;
        case DT_STRSZ: dynamic_.strsz = value; break;
        case DT_HASH: dynamic_.hash = value; break;
        // Either tag only marks the image; it is refused once the walk ends.
        case DT_RELA: case DT_RELASZ: dynamic_.rela = true; break;
        case DT_NEEDED: dynamic_.needed = true; break;
        default: break;
      }
    }
    return finish_dynamic();
  }

  bool finish_dynamic() {
    if (dynamic_.rela || dynamic_.pltrel != DT_REL)
      return refuse("relocations with addends, which the loader does not take");
    if (dynamic_.needed) return refuse("the image needs a library");
    if (dynamic_.relent != sizeof(Elf32_Rel)) return refuse("unknown relocation size");
    return true;
  }

  // `main` is the entry point where the image has one (odd: Thumb code), else the dynamic symbol of that name.
  bool find_main(const Elf32_Ehdr& header) {
    // A nonzero entry point wins. Otherwise the dynamic symbols are searched, skipping index 0,
    // the null symbol.
    if (header.e_entry != 0) return set_main(header.e_entry);
    for (std::uint32_t i = 1; i < symbol_count_; ++i) {
      const Elf32_Sym symbol = *file_.at<Elf32_Sym>(symbols_ + std::uint64_t{i} * sizeof(Elf32_Sym));
      if (name(symbol) == "main" && symbol.st_shndx != SHN_UNDEF && ELF32_ST_TYPE(symbol.st_info) == STT_FUNC)
        return set_main(symbol.st_value);
    }
    return refuse("image has no main");
  }

  bool set_main(std::uint32_t address) {
    // Bit 0 is cleared only for the range check and kept in `main`. With link base 0x8000, entry
    // 0x8101 gives main 0x101.
    const std::uint32_t entry = address & ~1u;
    if (entry < link_base_ || entry - link_base_ >= image_.span) return refuse("main outside the image");
    image_.main = address - link_base_;
    return true;
  }

  bool read_symbols(const Elf32_Ehdr& header) {
    std::uint32_t count = 0;
    if (dynamic_.symtab && dynamic_.hash) {
      // The hash table's second word is its chain count, which equals the number of dynamic
      // symbols. Both words must lie in the file bytes.
      const auto at = file_offset(dynamic_.hash, 8);
      if (!at) return refuse("truncated symbol hash");
      count = *file_.at<std::uint32_t>(*at + 4);
    } else {
      count = count_from_sections(header);
    }
    // Leaving symbol_count_ at 0 means find_main needs an entry point, and resolve refuses every
    // symbol index.
    if (count == 0) return true;  // nothing to resolve
    // 64-bit so that a huge count cannot wrap the byte size.
    const auto symbols = file_offset(dynamic_.symtab, std::uint64_t{count} * sizeof(Elf32_Sym));
    const auto strings = file_offset(dynamic_.strtab, dynamic_.strsz);
    if (!symbols || !strings) return refuse("truncated symbol table");
    symbols_ = *symbols;
    strings_ = *strings;
    symbol_count_ = count;
    return true;
  }

  // Without a hash table the dynamic symbols' section tells how many there are.
  std::uint32_t count_from_sections(const Elf32_Ehdr& header) {
    if (header.e_shentsize != sizeof(Elf32_Shdr)) return 0;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
      const auto section = file_.at<Elf32_Shdr>(std::uint64_t{header.e_shoff} + i * sizeof(Elf32_Shdr));
      if (!section) return 0;
      if (section->sh_type == SHT_DYNSYM && section->sh_addr == dynamic_.symtab)
        return section->sh_size / sizeof(Elf32_Sym);
    }
    return 0;
  }

  std::string_view name(const Elf32_Sym& symbol) const {
    // A name offset outside the string table gives an empty name. A name with no NUL runs to the
    // table's end.
    if (symbol.st_name >= dynamic_.strsz) return {};
    std::string_view rest(reinterpret_cast<const char*>(file_.data()) + strings_ + symbol.st_name,
                          dynamic_.strsz - symbol.st_name);
    return rest.substr(0, rest.find('\0'));
  }

  bool read_relocations(std::uint32_t table, std::uint32_t size, std::uint32_t entry_size) {
    if (size == 0) return true;
    const auto at = file_offset(table, size);
    if (!at) return refuse("truncated relocations");
    // A trailing partial entry is ignored.
    for (std::uint64_t i = 0; i + entry_size <= size; i += entry_size) {
      const Elf32_Rel rel = *file_.at<Elf32_Rel>(*at + i);
      const auto type = static_cast<std::uint8_t>(ELF32_R_TYPE(rel.r_info));
      if (type == R_ARM_NONE) continue;
      if (type != R_ARM_ABS32 && type != R_ARM_RELATIVE && type != R_ARM_GLOB_DAT && type != R_ARM_JUMP_SLOT)
        return refuse("relocation of type " + std::to_string(type) + ", which the loader does not take");
      // The changed word must lie wholly in the block. The span is at least 4, so `span - 4` does
      // not wrap.
      if (rel.r_offset < link_base_ || rel.r_offset - link_base_ > image_.span - 4)
        return refuse("relocation outside the image");
      ArmImageFile::Relocation relocation{rel.r_offset - link_base_, type, false, 0};
      // Symbol index 0 means no symbol, and the relocation's symbol stays 0, undefined.
      if (const std::uint32_t index = ELF32_R_SYM(rel.r_info); index != 0 && !resolve(index, relocation))
        return false;
      image_.relocations.push_back(relocation);
    }
    return true;
  }

  bool resolve(std::uint32_t index, ArmImageFile::Relocation& relocation) {
    if (index >= symbol_count_) return refuse("relocation of a symbol the image does not have");
    const Elf32_Sym symbol = *file_.at<Elf32_Sym>(symbols_ + std::uint64_t{index} * sizeof(Elf32_Sym));
    if (symbol.st_shndx == SHN_UNDEF) {
      if (ELF32_ST_BIND(symbol.st_info) == STB_WEAK) return true;  // a weak symbol nobody gives is 0
      return refuse("undefined symbol " + std::string(name(symbol)));
    }
    if (symbol.st_shndx == SHN_ABS) {
      relocation.symbol = symbol.st_value;
      return true;
    }
    // A value equal to the span is allowed, as for a symbol marking the image's end.
    if (symbol.st_value < link_base_ || symbol.st_value - link_base_ > image_.span)
      return refuse("symbol outside the image");
    relocation.defined = true;
    relocation.symbol = symbol.st_value - link_base_;
    return true;
  }

 private:
  FileView file_;
  ArmImageFile& image_;
  std::string& why_;
  std::vector<Loadable> loadable_;
  std::uint32_t link_base_ = 0;
  bool has_dynamic_ = false;
  std::uint32_t dynamic_offset_ = 0, dynamic_size_ = 0;
  Dynamic dynamic_;
  std::uint64_t symbols_ = 0, strings_ = 0;
  std::uint32_t symbol_count_ = 0;
};

}  // namespace

bool read_arm_image(std::span<const std::uint8_t> file, ArmImageFile& image, std::string& why) {
  // Cleared before reading so nothing from a previous image remains, and again on refusal so a
  // half-filled image is never returned.
  image = {};
  Reader reader(file, image, why);
  if (!reader.read()) {
    image = {};
    return false;
  }
  return true;
}

void place_arm_image(const ArmImageFile& image, std::span<const std::uint8_t> file, std::uint8_t* block,
                     std::uint32_t base) {
  // Zeroing first leaves the memory past each segment's file bytes at zero.
  std::memset(block, 0, image.span);
  for (const auto& segment : image.segments)
    std::memcpy(block + segment.block_offset, file.data() + segment.file_offset, segment.file_size);
  for (const auto& relocation : image.relocations) {
    std::uint8_t* at = block + relocation.block_offset;
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    // Defined symbols are block offsets and move with the block; absolute and missing weak ones
    // keep their value.
    const std::uint32_t symbol = relocation.defined ? base + relocation.symbol : relocation.symbol;
    switch (relocation.type) {
      // Linked at 0x8000 and placed at 0x200000, a word holding 0x8123 becomes 0x200123.
      case R_ARM_RELATIVE: word += base - image.link_base; break;  // the word holds a link-time address
      case R_ARM_ABS32: word += symbol; break;
      // GLOB_DAT and JUMP_SLOT overwrite the word with the symbol's address, ignoring what it
      // held.
      default: word = symbol; break;  // the table entries of data and procedure references
    }
    std::memcpy(at, &word, 4);
  }
}

}  // namespace phonesim::arm
