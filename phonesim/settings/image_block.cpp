/*
 * Finds, in an ELF image's bytes, the one object whose contents parse as settings records, and
 * returns a copy of it. compiled_block walks every symbol table and keeps object symbols at least
 * a header long. It asks object_bytes for each symbol's file bytes, which must lie in an
 * allocated, writable PROGBITS section, and then lets read_records decide whether those bytes are
 * a block. A symbol whose bytes fail to parse is skipped, not reported. libelf works on its own
 * copy of the image, while the returned bytes are cut from the caller's span. elf_version is
 * called before any other libelf call.
 */
#include "phonesim/settings/image_block.h"

#include <gelf.h>
#include <libelf.h>

#include <memory>

#include "phonesim/settings/settings_records.h"

namespace phonesim::settings {

namespace {

// Deleter for unique_ptr, so the Elf handle is released with elf_end on every exit, the throws
// below included.
struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};

// One candidate block: its symbol's name, kept for the message when several are found, and its
// bytes copied out of the image.
struct Found {
  std::string symbol;
  std::vector<std::uint8_t> bytes;
};

// The bytes of `symbol` in the file, where its section holds them (not zero-filled memory) and the loader lets the
// image write them (a block is loaded over).
bool object_bytes(Elf* elf, std::span<const std::uint8_t> image, const GElf_Sym& symbol,
                  std::span<const std::uint8_t>& bytes) {
  Elf_Scn* section = elf_getscn(elf, symbol.st_shndx);
  GElf_Shdr header;
  if (!section || !gelf_getshdr(section, &header)) return false;
  if (header.sh_type != SHT_PROGBITS || (header.sh_flags & (SHF_ALLOC | SHF_WRITE)) != (SHF_ALLOC | SHF_WRITE))
    return false;
  // The symbol must lie wholly inside its section, and this is checked by subtraction so that no
  // sum can wrap. For example, with sh_addr 0x1000, sh_size 0x100, st_value 0x10F0 and st_size
  // 0x20, the check fails because 0x20 > 0x100 - 0xF0 = 0x10.
  if (symbol.st_value < header.sh_addr || symbol.st_value - header.sh_addr > header.sh_size ||
      symbol.st_size > header.sh_size - (symbol.st_value - header.sh_addr))
    return false;
  const std::uint64_t offset = header.sh_offset + (symbol.st_value - header.sh_addr);
  // The section header's file offset may still point past the image, so the range is checked
  // against the image itself before subspan cuts it.
  if (offset > image.size() || symbol.st_size > image.size() - offset) return false;
  bytes = image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(symbol.st_size));
  return true;
}

}  // namespace

std::vector<std::uint8_t> compiled_block(std::span<const std::uint8_t> image, const std::string& name) {
  elf_version(EV_CURRENT);
  // libelf takes memory it may convert in place (a file of the other byte order): it gets a copy of its own.
  std::vector<char> copy(image.begin(), image.end());
  std::unique_ptr<Elf, ElfCloser> elf(elf_memory(copy.data(), copy.size()));
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) throw SettingsError(name + " is no ELF image");
  bool symbols_seen = false;
  std::vector<Found> found;
  for (Elf_Scn* section = nullptr; (section = elf_nextscn(elf.get(), section));) {
    GElf_Shdr header;
    // A zero sh_entsize would divide by zero in the count below, so such a table is passed over.
    if (!gelf_getshdr(section, &header) || header.sh_type != SHT_SYMTAB || header.sh_entsize == 0) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    if (!data) continue;
    // Set once a readable symbol table exists, so that a stripped image gets its own message
    // rather than "no settings block".
    symbols_seen = true;
    const std::size_t count = data->d_size / header.sh_entsize;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Sym symbol;
      std::span<const std::uint8_t> bytes;
      if (!gelf_getsym(data, static_cast<int>(i), &symbol) || GELF_ST_TYPE(symbol.st_info) != STT_OBJECT ||
          symbol.st_size < kHeaderSize || !object_bytes(elf.get(), image, symbol, bytes))
        continue;
      try {
        // The records must add up to exactly the object's size; any SettingsError means the object
        // is other data, and it is dropped without a word.
        read_records(bytes);
      } catch (const SettingsError&) {
        continue;
      }
      // A symbol table's sh_link is the index of its string table; a name that cannot be read
      // shows as "?".
      const char* symbol_name = elf_strptr(elf.get(), header.sh_link, symbol.st_name);
      found.push_back({symbol_name ? symbol_name : "?", {bytes.begin(), bytes.end()}});
    }
  }
  if (!symbols_seen)
    throw SettingsError(name +
                        " has no symbol table (stripped?): its settings block cannot be told from its other data");
  if (found.empty()) throw SettingsError(name + " holds no settings block");
  // Two objects that both parse leave no way to choose between them, so all their names go into
  // the error.
  if (found.size() > 1) {
    std::string names;
    for (const Found& one : found) names += (names.empty() ? "" : ", ") + one.symbol;
    throw SettingsError(name + " holds " + std::to_string(found.size()) + " objects that read as settings blocks (" +
                        names + "); the frame loads one");
  }
  return std::move(found.front().bytes);
}

}  // namespace phonesim::settings
