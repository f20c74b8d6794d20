// The catalogue: every patch of the description with its items, the choice records, the on/off byte, and the
// level stack the screens walk into submenus with. Every record is a separate firmware allocation owned by the
// record that points to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvel {

enum ItemKind : std::int32_t {
  ITEM_CHOICE_LIST = 0,
  ITEM_TEXT_LINE = 1,
  ITEM_CHECKBOX = 2,
  ITEM_XY2 = 3,
  ITEM_BYTE = 4,
  ITEM_INT = 5,
  ITEM_OPTION = 6,
  ITEM_COLOR = 7,
  ITEM_ADDRESS = 8,
  ITEM_STRING = 9,
  ITEM_USTRING = 10,
  ITEM_SUBMENU = 11,
  ITEM_HEX = 12,
  ITEM_SELECTFILE = 13,
  ITEM_SELECTDIR = 14,
  ITEM_TIMEINMS = 15,
  ITEM_BYTE_ARRAY = 16,
  ITEM_SLIDER = 17,
  ITEM_INT_ARRAY = 18,
  ITEM_TEMPLATE = 19,
  ITEM_XY = 20,
  ITEM_CONST = 21,
};
constexpr int kItemKinds = 22;

// Capacities of the records: texts of 127 characters and a zero, 128 data bytes, entries or wide characters.
constexpr int kNameSize = 128;
constexpr int kDataCapacity = 128;

// Labels take only the bytes they need (a catalogue of 40 000 items must stay small); they are at most 127
// characters and zero-terminated.
struct CBoxItem {
  CBoxItem* prev;
  CBoxItem* next;
  std::uint8_t value;
  char name[];
};

struct ChoiceList {
  CBoxItem* items;
  char name[32];
};

struct OptionData {
  std::uint8_t value;
  CBoxItem* items;
};

struct PatchItem;

struct ItemLevel {
  char name[kNameSize];
  PatchItem* items;
};

struct PatchItem {
  PatchItem* prev;
  PatchItem* next;
  std::int32_t bpos;
  std::int32_t kind;
  void* data;
  char name[];
};

struct TextLineData {
  char text[kNameSize];
};
struct CheckBoxData {
  std::int32_t bit;
  std::uint8_t value;
};
struct XyData {
  std::uint16_t x;
  std::uint8_t off;
  std::uint16_t y;
  std::uint16_t w;
  std::uint16_t h;
};
struct ByteData {  // byte and slider; a byte's minimum of 0x81 or more stands for a negative bound
  std::uint8_t min;
  std::uint8_t max;
  std::uint8_t value;
};
struct IntData {
  std::int32_t min;
  std::int32_t max;
  std::int32_t value;
};
struct ValueData {  // color, address, timeinms
  std::uint32_t value;
};
struct StringData {
  char text[kNameSize];
  std::int32_t maxlen;
};
struct UStringData {
  std::uint16_t text[kDataCapacity];
  std::int32_t maxlen;
};
struct HexData {
  std::uint8_t bytes[kDataCapacity];
  std::int32_t count;
};
struct SelectFileData {
  char path[kNameSize];
  char mask[32];
  std::int32_t maxlen;
};
struct SelectDirData {
  char path[kNameSize];
  std::int32_t maxlen;
};
struct ByteArrayData {
  std::uint8_t min;
  std::uint8_t max;
  std::int32_t count;
  std::uint8_t bytes[kDataCapacity];
};
struct IntArrayData {
  std::int32_t min;
  std::int32_t max;
  std::int32_t count;
  std::int32_t numbers[kDataCapacity];
};
struct ConstData {
  std::uint32_t value;
  std::int32_t size;
};

struct PatchInfo {
  char name[kNameSize];
  char id[16];
  char version[8];
  char author[32];
  char* otherInfo;  // 256 bytes, or null
};

// onOff: bit n (0..6) the patch's state in sound profile n, bit 7 the main switch.
constexpr std::uint8_t kNewPatchOnOff = 0x7F;
constexpr int kMainSwitchBit = 7;
constexpr int kInfoTextSize = 256;

struct PatchConfig {
  PatchConfig* prev;
  PatchConfig* next;
  std::uint8_t onOff;
  std::int32_t changed;
  std::int32_t noProfile;
  std::int32_t memSize;
  std::int32_t offset;
  PatchInfo* info;
  ItemLevel root;
};

// One frame of the level stack.
struct ItemStackFrame {
  ItemStackFrame* outer;
  ItemStackFrame* inner;
  std::int32_t curItem;
  PatchConfig* patch;
  ItemLevel* level;
};

// ---- the catalogue's globals
extern PatchConfig* ptcfgtop;
extern std::int32_t patch_n;
extern std::int32_t PTCFG_CUR;
extern ItemStackFrame* editItemList;

// Size of a kind's data record (what a copy of the item copies).
std::size_t itemDataSize(std::int32_t kind);

// ---- building
// A zeroed record from the firmware's memory, or null when there is none: every builder below then hands back
// null and leaves the catalogue as it was.
void* newRecord(std::size_t size);
template <typename T>
T* newRecord() {
  return static_cast<T*>(newRecord(sizeof(T)));
}
PatchConfig* newPatchConfig();
PatchConfig* addPatchConfigList();
// Appends an item with its label (cut to 127 characters) at the end of `level`; `data` becomes the item's. A
// reader that appends many items passes the level's last item in `tail` (kept up to date) to skip the walk.
// Without memory for the item, `data` and what it owns are freed and the result is null.
PatchItem* addItemToConfig(void* data, ItemLevel* level, std::int32_t kind, std::int32_t bpos, const char* label,
                           int labelLength, PatchItem** tail = nullptr);
// Appends a choice (label cut to 127 characters) to a chain of choices; null without memory.
CBoxItem* addItemToCBox(CBoxItem** items, const char* label, int labelLength, std::uint8_t value);
void freeCBoxItems(CBoxItem* items);
void freePatchItem(ItemLevel* level);
void freePatchConfig(PatchConfig* patch);
void freeCatalogue();
void sortPatchConfigList();
void swapPatchConfigList(PatchConfig* a, PatchConfig* b);

// ---- for the screens
PatchConfig* getPatchConfigItem(int index);
int getMaxCBoxItem(const OptionData* option);
CBoxItem* getCurCBoxItem(const OptionData* option, int index);
CBoxItem* getInitCBoxItem(const OptionData* option, int* position);
int getPatchOnOff(const PatchConfig* patch, int bit);
int setPatchOnOff(PatchConfig* patch, int bit);
int isPatchExistedByID(const char* id);
// 1, or 0 when there is no memory for the frame (the stack stays as it was).
int pushToItemStack(ItemLevel* level);
void popItemStack();
void updateStackEditCurItem(int index);
void updateStackPtcfg(PatchConfig* patch);
int isTopSubMenu();

}  // namespace tarvel
