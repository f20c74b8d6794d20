/*
 * Keeps each patch's settings file as a byte image in the shared ptc_buf, with the on/off byte at
 * offset 0 and each stored item's value at its bpos. Loading runs through initPatchConfig: it
 * reads the file into the zeroed buffer, then initPatchItem walks the item tree, descending into
 * submenus, and decodes every item that fits. Saving runs through savePatchConfig: it either
 * rewrites byte 0 of an unchanged patch in place, or builds a fresh image with fillItemDataToBuf
 * (items in rising position order) and has writeReplacing write a temporary file and swap it in.
 * The delete helpers remove one settings file, the unused ones, or all of them, and
 * deleteAllConfig then rebuilds the catalogue. Every load and save uses ptc_buf, so none may run
 * while another is still using it.
 */
#include "patch_editor/model/stored_settings.h"

#include <cstring>

#include "patch_editor/model/model_services.h"
#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/file_swap.h"
#include "patch_editor/model/paths.h"

namespace tarvel {

// Null until the editor allocates it: while null, initPatchConfig does nothing and savePatchConfig
// returns -1. writeReplacing also uses it as the copy buffer for an old file's tail, so after a
// save it no longer holds the image.
std::uint8_t* ptc_buf = nullptr;
// Bytes read by the last initPatchConfig that opened a file, negative when that read failed; left
// as it was when the file could not be opened.
std::int32_t ptcfilesize = 0;
int MAIN_CSM_ID = 0;

namespace {

// Default slot sizes of the kinds whose length the description may leave at 0.
constexpr int kDefaultStringSlot = 16;
// A wide string of length 0 therefore takes 32 bytes.
constexpr int kDefaultWideSlot = 16;  // characters
constexpr int kDefaultPathSlot = 58;
// Where an off xy position reads back: the middle of the old 132 x 176 screens.
constexpr std::uint16_t kOffX = 66;
constexpr std::uint16_t kOffY = 88;

// Copies src with its terminating zero and no bound: dst must have room for both.
void copyText(char* dst, const char* src) {
  while ((*dst++ = *src++)) {
  }
}

// Text lines, submenus, choice lists and templates have no bytes in the image; every other kind is
// read and written at its position.
[[gnu::always_inline]] inline bool isStored(std::int32_t kind) {
  return kind != ITEM_TEXT_LINE && kind != ITEM_SUBMENU && kind != ITEM_CHOICE_LIST && kind != ITEM_TEMPLATE;
}

// Bytes an item reads, writes and counts for the file size: {read and written, counted}.
struct Span {
  // Bytes moved between item and image.
  int bytes;
  // Bytes the item reserves when fits checks the image bound and getPtcSize finds the file's end;
  // larger than `bytes` where a terminating zero gets its own slot.
  int counted;
};

// Sizes by kind. Strings with maxlen 10 give {10, 11}: ten bytes of text plus a counted zero. A
// maxlen of 0 falls back to the defaults, which reserve no zero. Unknown kinds give {0, 0}.
Span span(const PatchItem* item) {
  const void* d = item->data;
  switch (item->kind) {
    case ITEM_CHECKBOX:
    case ITEM_BYTE:
    case ITEM_SLIDER:
    case ITEM_OPTION: return {1, 1};
    case ITEM_XY2:
    case ITEM_INT:
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: return {4, 4};
    case ITEM_XY: return {2, 2};
    case ITEM_STRING: {
      const int m = static_cast<const StringData*>(d)->maxlen;
      return m ? Span{m, m + 1} : Span{kDefaultStringSlot, kDefaultStringSlot};
    }
    case ITEM_USTRING: {
      const int m = static_cast<const UStringData*>(d)->maxlen;
      // Wide strings count in characters of two bytes: maxlen 10 gives {20, 22}, and maxlen 0
      // gives {32, 32}.
      return m ? Span{2 * m, 2 * (m + 1)} : Span{2 * kDefaultWideSlot, 2 * kDefaultWideSlot};
    }
    case ITEM_HEX: {
      const int n = static_cast<const HexData*>(d)->count;
      // A hex item of count 0 still holds one byte; a byte array of count 0 holds none.
      return {n ? n : 1, n ? n : 1};
    }
    case ITEM_SELECTFILE:
    case ITEM_SELECTDIR: {
      const int m = item->kind == ITEM_SELECTFILE ? static_cast<const SelectFileData*>(d)->maxlen
                                                  : static_cast<const SelectDirData*>(d)->maxlen;
      // Path kinds count no extra zero byte. Instead writeItem stores at most maxlen - 1
      // characters and the zero, so maxlen 58 holds 57 characters.
      return m ? Span{m, m} : Span{kDefaultPathSlot, kDefaultPathSlot};
    }
    case ITEM_BYTE_ARRAY: {
      const int n = static_cast<const ByteArrayData*>(d)->count;
      return {n, n};
    }
    case ITEM_INT_ARRAY: {
      const int n = static_cast<const IntArrayData*>(d)->count;
      return {4 * n, 4 * n};
    }
    case ITEM_CONST: {
      const int n = static_cast<const ConstData*>(d)->size;
      return {n, n};
    }
    default: return {0, 0};
  }
}

// Only items whose bytes lie wholly inside the image are read or written; offset 0 is the on/off byte. Gives the
// item's span to the reading or writing that follows.
bool fits(const PatchItem* item, Span* s) {
  // Items without data, items of kinds that are not stored, and items below position 1 never touch
  // the image, so they cannot overwrite the on/off byte.
  if (!item->data || !isStored(item->kind) || item->bpos < 1) return false;
  *s = span(item);
  // The larger of the two sizes is checked, so a string's counted zero must also fit.
  const int extent = s->bytes > s->counted ? s->bytes : s->counted;
  // Widened so that a huge bpos cannot overflow int. For example, bpos 2040 with a string of
  // maxlen 7 reaches 2048 and fits; maxlen 8 reaches 2049 and the item is skipped.
  return static_cast<long long>(item->bpos) + extent <= kSettingsImageSize;
}

// Little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies a zero-terminated text of at most `room` characters into a slot of `slot` bytes, with its zero when the
// zero fits: a string of the default length fills its 16 bytes whole.
void storeText(std::uint8_t* p, const char* text, int room, int slot) {
  int i = 0;
  for (; i < room && text[i]; ++i) p[i] = static_cast<std::uint8_t>(text[i]);
  // The zero is written only while i is still inside the slot. A 16-character default string fills
  // all 16 bytes with no zero. A 5-character one gets its zero at offset 5, and the bytes after it
  // keep what the buffer held.
  if (i < slot) p[i] = 0;
}

// `dst` must hold kNameSize bytes. At most kNameSize - 1 bytes are copied and the rest is
// zero-filled, so the text ends with a zero even when its slot holds none.
void loadText(char* dst, const std::uint8_t* p, int bytes) {
  int i = 0;
  for (; i < bytes && i < kNameSize - 1; ++i) dst[i] = static_cast<char>(p[i]);
  std::memset(dst + i, 0, static_cast<std::size_t>(kNameSize - i));
}

// `bytes` is span().bytes, already checked by fits, so every access stays inside the 2048-byte
// image.
void readItem(PatchItem* item, const std::uint8_t* buf, int bytes) {
  const std::uint8_t* p = buf + item->bpos;
  void* d = item->data;
  switch (item->kind) {
    case ITEM_CHECKBOX: {
      auto* c = static_cast<CheckBoxData*>(d);
      // A bit number of 8 or more reads as unset.
      c->value = c->bit < 8 ? (p[0] >> c->bit) & 1 : 0;
      break;
    }
    case ITEM_XY2: {
      auto* xy = static_cast<XyData*>(d);
      xy->x = p[0];
      // Layout: x in one byte, a flag byte where 0x80 means off, then y as a little-endian 16-bit
      // value.
      xy->off = p[1] == 0x80 ? 1 : 0;
      xy->y = static_cast<std::uint16_t>(p[2] | p[3] << 8);
      break;
    }
    case ITEM_XY: {
      auto* xy = static_cast<XyData*>(d);
      // FF FF marks an off position; it reads back as off at (66, 88).
      if (p[0] == 0xFF && p[1] == 0xFF) {
        xy->off = 1;
        xy->x = kOffX;
        xy->y = kOffY;
      } else {
        xy->x = p[0];
        xy->y = p[1];
      }
      break;
    }
    case ITEM_BYTE:
    case ITEM_SLIDER: static_cast<ByteData*>(d)->value = p[0]; break;
    case ITEM_OPTION: static_cast<OptionData*>(d)->value = p[0]; break;
    case ITEM_INT: static_cast<IntData*>(d)->value = static_cast<std::int32_t>(load32(p)); break;
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: static_cast<ValueData*>(d)->value = load32(p); break;
    case ITEM_STRING: loadText(static_cast<StringData*>(d)->text, p, bytes); break;
    case ITEM_SELECTFILE: loadText(static_cast<SelectFileData*>(d)->path, p, bytes); break;
    case ITEM_SELECTDIR: loadText(static_cast<SelectDirData*>(d)->path, p, bytes); break;
    case ITEM_USTRING: {
      std::uint16_t* text = static_cast<UStringData*>(d)->text;
      int i = 0;
      // At most kDataCapacity - 1 characters are decoded, little-endian, and the rest is zeroed,
      // so the text always ends with a zero.
      for (; i < bytes / 2 && i < kDataCapacity - 1; ++i) text[i] = static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
      for (; i < kDataCapacity; ++i) text[i] = 0;
      break;
    }
    case ITEM_HEX: fw::memcpy(static_cast<HexData*>(d)->bytes, p, static_cast<std::size_t>(bytes)); break;
    case ITEM_BYTE_ARRAY: fw::memcpy(static_cast<ByteArrayData*>(d)->bytes, p, static_cast<std::size_t>(bytes)); break;
    case ITEM_INT_ARRAY: {
      auto* a = static_cast<IntArrayData*>(d);
      for (int i = 0; i < a->count; ++i) a->numbers[i] = static_cast<std::int32_t>(load32(p + 4 * i));
      break;
    }
    case ITEM_CONST: {
      auto* c = static_cast<ConstData*>(d);
      // Only the low `size` bytes of value are replaced and higher bytes are kept. With size 2 and
      // bytes 34 12, the low half becomes 0x1234.
      for (int i = 0; i < c->size; ++i)
        c->value = (c->value & ~(0xFFu << (8 * i))) | static_cast<std::uint32_t>(p[i]) << (8 * i);
      break;
    }
    default: break;
  }
}

// Checkboxes are not handled here: fillItemDataToBuf merges all boxes sharing a byte.
void writeItem(const PatchItem* item, std::uint8_t* buf, Span s) {
  std::uint8_t* p = buf + item->bpos;
  const void* d = item->data;
  switch (item->kind) {
    case ITEM_XY2: {
      const auto* xy = static_cast<const XyData*>(d);
      p[0] = static_cast<std::uint8_t>(xy->x);
      // Only x's low byte is stored, matching readItem.
      p[1] = xy->off ? 0x80 : 0;
      p[2] = static_cast<std::uint8_t>(xy->y);
      p[3] = static_cast<std::uint8_t>(xy->y >> 8);
      break;
    }
    case ITEM_XY: {
      const auto* xy = static_cast<const XyData*>(d);
      // Off writes FF FF in place of the coordinates, so the position is lost.
      p[0] = xy->off ? 0xFF : static_cast<std::uint8_t>(xy->x);
      p[1] = xy->off ? 0xFF : static_cast<std::uint8_t>(xy->y);
      break;
    }
    case ITEM_BYTE:
    case ITEM_SLIDER: p[0] = static_cast<const ByteData*>(d)->value; break;
    case ITEM_OPTION: p[0] = static_cast<const OptionData*>(d)->value; break;
    case ITEM_INT: store32(p, static_cast<std::uint32_t>(static_cast<const IntData*>(d)->value)); break;
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: store32(p, static_cast<const ValueData*>(d)->value); break;
    // A text longer than its slot is cut there, so that it never spills into the next item's bytes.
    case ITEM_STRING: storeText(p, static_cast<const StringData*>(d)->text, s.bytes, s.counted); break;
    // room is counted - 1 so the zero always fits: a maxlen of 58 stores 57 characters and a zero.
    case ITEM_SELECTFILE: storeText(p, static_cast<const SelectFileData*>(d)->path, s.counted - 1, s.counted); break;
    case ITEM_SELECTDIR: storeText(p, static_cast<const SelectDirData*>(d)->path, s.counted - 1, s.counted); break;
    case ITEM_USTRING: {
      const std::uint16_t* text = static_cast<const UStringData*>(d)->text;
      // Writes every one of the s.bytes / 2 characters, zeros after the text's end included. The
      // extra counted character's two bytes keep what the zeroed buffer holds.
      for (int i = 0; i < s.bytes / 2; ++i) {
        p[2 * i] = static_cast<std::uint8_t>(text[i]);
        p[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
      }
      break;
    }
    case ITEM_HEX: fw::memcpy(p, static_cast<const HexData*>(d)->bytes, static_cast<std::size_t>(s.bytes)); break;
    case ITEM_BYTE_ARRAY: fw::memcpy(p, static_cast<const ByteArrayData*>(d)->bytes, static_cast<std::size_t>(s.bytes)); break;
    case ITEM_INT_ARRAY: {
      const auto* a = static_cast<const IntArrayData*>(d);
      for (int i = 0; i < a->count; ++i) store32(p + 4 * i, static_cast<std::uint32_t>(a->numbers[i]));
      break;
    }
    case ITEM_CONST: {
      const auto* c = static_cast<const ConstData*>(d);
      for (int i = 0; i < c->size; ++i) p[i] = static_cast<std::uint8_t>(c->value >> (8 * i));
      break;
    }
    default: break;
  }
}

// Finds the stored item with the smallest bpos above position. On a tie the first in tree order is
// kept, because the comparison is strict. Submenus are searched but never chosen, and those nested
// deeper than 64 levels are not searched.
void findNext(PatchItem* item, std::int32_t position, PatchItem*& best, int depth) {
  for (; item; item = item->next) {
    if (item->kind == ITEM_SUBMENU && item->data) {
      if (depth < 64) findNext(static_cast<ItemLevel*>(item->data)->items, position, best, depth + 1);
    } else if (item->data && isStored(item->kind) && item->bpos > position && (!best || item->bpos < best->bpos)) {
      best = item;
    }
  }
}

// The stored item of greatest position above 0, the first in tree order among equals: where the walk of
// findNextBposItem from 0 ends, found in one pass rather than one per item.
void findLast(PatchItem* item, PatchItem*& best, int depth) {
  for (; item; item = item->next) {
    if (item->kind == ITEM_SUBMENU && item->data) {
      if (depth < 64) findLast(static_cast<ItemLevel*>(item->data)->items, best, depth + 1);
    } else if (item->data && isStored(item->kind) && item->bpos > (best ? best->bpos : 0)) {
      best = item;
    }
  }
}

// In exact mode it finds the first checkbox at position with this bit. Otherwise it finds the
// checkbox at position with the smallest bit above `bit`, so starting from -1 and repeating steps
// through the bits upward.
void findCheckBox(PatchItem* item, std::int32_t position, std::int32_t bit, bool exact, PatchItem*& best,
                  int depth) {
  for (; item; item = item->next) {
    if (item->kind == ITEM_SUBMENU && item->data) {
      if (depth < 64) findCheckBox(static_cast<ItemLevel*>(item->data)->items, position, bit, exact, best, depth + 1);
      continue;
    }
    if (item->kind != ITEM_CHECKBOX || !item->data || item->bpos != position) continue;
    // The first in tree order wins among boxes of the same bit.
    const std::int32_t b = static_cast<CheckBoxData*>(item->data)->bit;
    const bool wanted = exact ? b == bit && !best : b > bit && (!best || b < static_cast<CheckBoxData*>(best->data)->bit);
    if (wanted) best = item;
  }
}

void applyProfileRule(PatchConfig* patch) {
  // A patch without profiles is either all on or all off, by bit 7: 0x80 becomes 0xFF and 0x7F
  // becomes 0x00.
  if (patch->noProfile) patch->onOff = patch->onOff & 0x80 ? 0xFF : 0x00;
}

int fileSize(const PatchConfig* patch) {
  const auto mem = static_cast<std::uint32_t>(patch->memSize);
  // A size from the description wins, capped at the image: a memSize of 4096 gives 2048.
  if (mem) return mem > kSettingsImageSize ? kSettingsImageSize : static_cast<int>(mem);
  return getPtcSize(patch->root.items);
}

// Writes the image beside the old file and swaps it in, keeping the old file's bytes beyond the new size: a write
// that fails halfway leaves the old file as it was.
int writeReplacing(const char* path, int size, bool existed) {
  char temporary[kBesidePathSize];
  besidePath(temporary, path);
  unsigned err = 0;
  const int out = fw::fopen(temporary, fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  // The temporary file could not be created: the old file was not touched.
  if (out < 0) return -1;
  // `whole` records whether every write so far was complete; a short first write skips the tail
  // copy.
  bool whole = fw::fwrite(out, ptc_buf, static_cast<std::size_t>(size), &err) == size;
  if (whole && existed) {
    const int old = fw::fopen(path, fw::kOpenRead, fw::kModeRead, &err);
    if (old >= 0) {
      // The old file's bytes past the new size are appended only when the seek lands exactly at
      // size.
      if (fw::lseek(old, size, fw::kSeekSet, &err, &err) == size) {
        for (;;) {
          // ptc_buf is reused as the copy buffer: the image is already written, but the buffer no
          // longer holds it afterwards.
          const int got = fw::fread(old, ptc_buf, kSettingsImageSize, &err);
          if (got <= 0) break;
          if (fw::fwrite(out, ptc_buf, static_cast<std::size_t>(got), &err) != got) {
            whole = false;
            break;
          }
        }
      }
      fw::fclose(old, &err);
    }
  }
  fw::fclose(out, &err);
  // Any short write removes the temporary file and leaves the old one in place.
  if (!whole) {
    fw::unlink(temporary, &err);
    return -1;
  }
  // Success depends on swapIn replacing the file at path with the temporary one.
  return swapIn(temporary, path) ? 1 : -1;
}

template <typename Visit>
void forEachSettingsFile(const char* mask, Visit visit) {
  fw::DirEntry entry;
  unsigned err = 0;
  if (fw::find_first(&entry, mask, &err)) {
    do {
      if (!(entry.file_attr & fw::kAttrFolder)) visit(entry.file_name);
    } while (fw::find_next(&entry, &err));
  }
  fw::find_close(&entry, &err);
}

// `out` must hold kPathSize bytes; the name is cut so that the path stays within 127 characters.
void editorFilePath(char* out, const char* name) {
  copyText(out, kEditorFolder);
  int n = 0;
  while (out[n]) ++n;
  for (int i = 0; name[i] && n < kPathSize - 1; ++i) out[n++] = name[i];
  out[n] = 0;
}

}  // namespace

void settingsFileName(char* out, const PatchConfig* patch) {
  constexpr int kNameWidth = 8;
  const char* id = patch->info->id;
  int length = 0;
  while (id[length]) ++length;
  int n = 0;
  // For an identifier of 8 or more characters the loop does not run, so no padding is added: "x"
  // gives "0000000x.ptc" and "12345678" gives "12345678.ptc".
  for (; n < kNameWidth - length; ++n) out[n] = '0';
  copyText(out + n, id);
  copyText(out + n + length, ".ptc");
}

void settingsPath(char* out, const PatchConfig* patch) {
  char name[32];
  settingsFileName(name, patch);
  editorFilePath(out, name);
}

// Decodes each fitting item from ptc_buf, which must already hold the patch's image; submenus are
// read recursively.
void initPatchItem(PatchItem* first) {
  for (PatchItem* item = first; item; item = item->next) {
    if (item->kind == ITEM_SUBMENU && item->data)
      initPatchItem(static_cast<ItemLevel*>(item->data)->items);
    else if (Span s; fits(item, &s))
      readItem(item, ptc_buf, s.bytes);
  }
}

void initPatchConfig(PatchConfig* patch) {
  if (!ptc_buf) return;
  char path[kPathSize];
  settingsPath(path, patch);
  takeLeftover(path, static_cast<std::uint32_t>(fileSize(patch)));
  unsigned err = 0;
  const int handle = fw::fopen(path, fw::kOpenRead, fw::kModeRead, &err);
  // Without a file the patch keeps the values its description gave, and the buffer is untouched.
  if (handle < 0) return;
  // Zeroed first, so bytes past the end of a short file read as zeros.
  fw::zeromem(ptc_buf, kSettingsImageSize);
  ptcfilesize = fw::fread(handle, ptc_buf, kSettingsImageSize, &err);
  fw::fclose(handle, &err);
  // A failed read leaves the on/off byte and the items as they were.
  if (ptcfilesize < 0) return;
  patch->onOff = ptc_buf[0];
  initPatchItem(patch->root.items);
}

// Position 0 gives the lowest-placed stored item; null when no stored item lies above the given
// position.
PatchItem* findNextBposItem(PatchItem* first, std::int32_t position) {
  PatchItem* best = nullptr;
  findNext(first, position, best, 0);
  return best;
}

PatchItem* getTheSameBPosCheckBox(PatchItem* first, std::int32_t position, std::int32_t bit, int exact) {
  PatchItem* best = nullptr;
  findCheckBox(first, position, bit, exact != 0, best, 0);
  return best;
}

// Visits stored items in rising bpos, so only the first item in tree order at each position is
// written. Each step searches the whole tree again.
void fillItemDataToBuf(PatchItem* first) {
  for (PatchItem* item = findNextBposItem(first, 0); item; item = findNextBposItem(first, item->bpos)) {
    Span s;
    if (!fits(item, &s)) continue;
    if (item->kind != ITEM_CHECKBOX) {
      writeItem(item, ptc_buf, s);
      continue;
    }
    // All boxes at this position are merged into one byte. Bits that no box names keep their value
    // from the zeroed buffer.
    std::uint8_t& byte = ptc_buf[item->bpos];
    for (PatchItem* box = getTheSameBPosCheckBox(first, item->bpos, -1, 0); box;) {
      const auto* c = static_cast<const CheckBoxData*>(box->data);
      // Boxes numbering bit 8 or more are skipped, as readItem reads them as unset.
      if (c->bit < 8) {
        const auto mask = static_cast<std::uint8_t>(1u << c->bit);
        byte = c->value ? byte | mask : byte & ~mask;
      }
      // Moves on to the box with the next higher bit; further boxes of the same bit are never
      // visited.
      box = getTheSameBPosCheckBox(first, item->bpos, c->bit, 0);
    }
  }
}

// The end of the highest-placed item, capped at 2048. For a maxlen-10 string at bpos 5 this gives
// 5 + 11 = 16. With no stored item the result is 1, the on/off byte alone.
int getPtcSize(PatchItem* first) {
  PatchItem* last = nullptr;
  findLast(first, last, 0);
  if (!last) return 1;
  const long long size = static_cast<long long>(last->bpos) + span(last).counted;
  return size > kSettingsImageSize ? kSettingsImageSize : static_cast<int>(size);
}

int savePatchConfig(PatchConfig* patch) {
  if (!ptc_buf) return -1;
  unsigned err = 0;
  // Creates the editor folder when missing, so that a first save can create the file.
  if (!fw::isdir(kEditorFolder, &err)) fw::mkdir(kEditorFolder, &err);
  char path[kPathSize];
  settingsPath(path, patch);
  // Opened here only to learn whether the file exists and, for an unchanged patch, to rewrite byte
  // 0 in place.
  const int handle = fw::fopen(path, fw::kOpenReadWrite, fw::kModeWrite, &err);
  const bool existed = handle >= 0;
  if (existed) {
    if (!patch->changed) {
      // An unchanged patch costs one byte; a one-byte write cannot leave the file half-written.
      applyProfileRule(patch);
      const int wrote = fw::fwrite(handle, &patch->onOff, 1, &err);
      fw::fclose(handle, &err);
      return wrote == 1 ? 1 : -1;
    }
    fw::fclose(handle, &err);
  }
  // A changed patch, or one with no file yet, gets a full image built from zeros.
  fw::zeromem(ptc_buf, kSettingsImageSize);
  applyProfileRule(patch);
  ptc_buf[0] = patch->onOff;
  fillItemDataToBuf(patch->root.items);
  return writeReplacing(path, fileSize(patch), existed);
}

void saveAllConfig() {
  // Each patch is saved in turn; a failure does not stop the rest and is not reported.
  for (PatchConfig* p = ptcfgtop; p; p = p->next) savePatchConfig(p);
}

void deleteThis() {
  PatchConfig* patch = getPatchConfigItem(PTCFG_CUR);
  if (!patch) return;
  char path[kPathSize];
  settingsPath(path, patch);
  // Rebuilt before the file goes: a rebuild refused for memory leaves both the patch and its file as they were.
  if (reloadThisPatch(patch) == kNoMemory) return noMemoryError();
  std::uint32_t size = 0;
  unsigned err = 0;
  if (fw::file_size(path, &size, &err) == 0) fw::unlink(path, &err);
}

int delUnusedConfig() {
  int deleted = 0;
  forEachSettingsFile(kSettingsMask, [&deleted](const char* name) {
    char used[32];
    for (const PatchConfig* p = ptcfgtop; p; p = p->next) {
      settingsFileName(used, p);
      if (strncmpNoCase(used, name, 0) == 0) return;
    }
    char path[kPathSize];
    editorFilePath(path, name);
    unsigned err = 0;
    if (fw::unlink(path, &err)) ++deleted;
  });
  return deleted;
}

// The pop-up type 1 is shared with rebuildFailed.
void noMemoryError() { fw::msg_box(1, "Not enough memory!"); }

void rebuildFailed(int result) {
  if (result == kNoMemory)
    noMemoryError();
  else
    fw::msg_box(1, "Reload Config Error!");
  // The editor's task is closed after either pop-up, since no catalogue is left to edit.
  fw::close_task(MAIN_CSM_ID);
}

void deleteAllConfig() {
  forEachSettingsFile(kSettingsMask, [](const char* name) {
    char path[kPathSize];
    editorFilePath(path, name);
    unsigned err = 0;
    fw::unlink(path, &err);
  });
  // The catalogue is freed and read again, so every patch goes back to the values its description
  // gives.
  freeCatalogue();
  patch_n = 0;
  const int rebuilt = readConfig(0);
  if (rebuilt != kLoaded) rebuildFailed(rebuilt);
}

}  // namespace tarvel
