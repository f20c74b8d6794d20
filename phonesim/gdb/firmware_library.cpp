#include "phonesim/gdb/firmware_library.h"

#include <elf.h>

#include <cstring>
#include <string_view>

namespace phonesim::gdb {

using namespace std::string_view_literals;

namespace {

constexpr std::uint8_t kSp = 13;  // the DWARF numbers of ARM's registers are their own
constexpr std::uint8_t kLr = 14;
constexpr std::uint8_t kCfaDefCfa = 0x0C;
constexpr std::uint8_t kCfaUndefined = 0x07;
constexpr std::uint32_t kCieId = 0xFFFFFFFF;
// Where the file says its function lies; the debugger moves it to the page. Not 0: the debugger drops unwind
// entries and symbols there as left from discarded code.
constexpr std::uint32_t kLinkedAt = 0x10000;

template <typename T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Entries of a .debug_frame are padded with DW_CFA_nop to whole words.
void pad(std::string& out) { out.append((4 - out.size() % 4) % 4, '\0'); }

// One CIE whose rules hold for the whole function: the frame is the stack pointer as it is, and there is no return
// address to unwind to. Then one FDE over [0, size).
std::string debug_frame(std::uint32_t size) {
  std::string cie;
  put(cie, kCieId);
  cie += '\x01';  // version
  cie += '\0';    // no augmentation
  cie += '\x02';  // code alignment: Thumb's halfwords
  cie += '\x7C';  // data alignment: -4, as a signed LEB128
  cie += static_cast<char>(kLr);
  for (std::uint8_t b : {kCfaDefCfa, kSp, std::uint8_t{0}, kCfaUndefined, kLr}) cie += static_cast<char>(b);
  pad(cie);
  std::string out;
  put(out, static_cast<std::uint32_t>(cie.size()));
  out += cie;
  put(out, std::uint32_t{12});  // the FDE's length
  put(out, std::uint32_t{0});   // its CIE, at the start of the section
  put(out, kLinkedAt);
  put(out, size);
  return out;
}

}  // namespace

std::string firmware_library(std::uint32_t page_size) {
  const std::uint32_t size = kFirmwareLead + page_size;
  constexpr std::string_view kNames = "\0.text\0.debug_frame\0.symtab\0.strtab\0.shstrtab\0"sv;
  constexpr std::string_view kSymbolNames = "\0firmware\0"sv;
  enum Section { none, text, frames, symbols, symbol_names, section_names, count };
  auto name_at = [&](std::string_view name) { return static_cast<Elf32_Word>(kNames.find(name)); };

  const std::string frame_table = debug_frame(size);
  Elf32_Sym symbol_table[2] = {};
  symbol_table[1].st_name = 1;
  symbol_table[1].st_value = kLinkedAt;
  symbol_table[1].st_size = size;
  symbol_table[1].st_info = ELF32_ST_INFO(STB_GLOBAL, STT_FUNC);
  symbol_table[1].st_shndx = text;

  std::string file(sizeof(Elf32_Ehdr) + sizeof(Elf32_Phdr), '\0');
  Elf32_Shdr sections[count] = {};
  auto add = [&](Section s, std::string_view name, Elf32_Word type, std::string_view bytes) {
    sections[s].sh_name = name_at(name);
    sections[s].sh_type = type;
    sections[s].sh_offset = static_cast<Elf32_Off>(file.size());
    sections[s].sh_size = static_cast<Elf32_Word>(bytes.size());
    sections[s].sh_addralign = 4;
    file += bytes;
    pad(file);
  };
  add(frames, ".debug_frame", SHT_PROGBITS, frame_table);
  add(symbols, ".symtab", SHT_SYMTAB,
      std::string_view(reinterpret_cast<const char*>(symbol_table), sizeof symbol_table));
  sections[symbols].sh_link = symbol_names;
  sections[symbols].sh_info = 1;  // the first global symbol
  sections[symbols].sh_entsize = sizeof(Elf32_Sym);
  add(symbol_names, ".strtab", SHT_STRTAB, kSymbolNames);
  add(section_names, ".shstrtab", SHT_STRTAB, kNames);
  // The page holds no bytes of the file: the debugger reads it from the phone.
  sections[text].sh_name = name_at(".text");
  sections[text].sh_type = SHT_NOBITS;
  sections[text].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
  sections[text].sh_addr = kLinkedAt;
  sections[text].sh_offset = static_cast<Elf32_Off>(file.size());
  sections[text].sh_size = size;
  sections[text].sh_addralign = 4;

  Elf32_Ehdr header = {};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS32;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_ARM;
  header.e_version = EV_CURRENT;
  header.e_phoff = sizeof(Elf32_Ehdr);
  header.e_shoff = static_cast<Elf32_Off>(file.size());
  header.e_flags = EF_ARM_EABI_VER5;
  header.e_ehsize = sizeof(Elf32_Ehdr);
  header.e_phentsize = sizeof(Elf32_Phdr);
  header.e_phnum = 1;
  header.e_shentsize = sizeof(Elf32_Shdr);
  header.e_shnum = count;
  header.e_shstrndx = section_names;
  Elf32_Phdr segment = {};
  segment.p_type = PT_LOAD;
  segment.p_vaddr = kLinkedAt;
  segment.p_paddr = kLinkedAt;
  segment.p_memsz = size;
  segment.p_flags = PF_R | PF_X;
  segment.p_align = 4;
  std::memcpy(file.data(), &header, sizeof header);
  std::memcpy(file.data() + sizeof header, &segment, sizeof segment);
  file.append(reinterpret_cast<const char*>(sections), sizeof sections);
  return file;
}

}  // namespace phonesim::gdb
