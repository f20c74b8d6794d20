// What the parts of the description reader share: the state of one read, the tokens of the text, and what each part
// offers the others. The block walk (description_reader.cpp) hands each block to the part that reads its kind.
#pragma once

#include <cstdint>

#include "patch_editor/model/block_scanner.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/conversions.h"

namespace tarvel::description {

// Submenus nest without limit in the format, but every walk of the tree descends once per level and the phone's
// stack is small: deeper submenus are read into the deepest level kept.
constexpr int kMaxLevelDepth = 32;
// Items and choices one read may create. Templates used by templates multiply; a hostile description must not
// be able to exhaust the phone's memory.
constexpr long kItemBudget = 1L << 18;

// A submenu or template being read.
struct OpenLevel {
  ItemLevel* level;
  bool isTemplate;
  PatchItem* tail;
};

struct Reader {
  PatchConfig* patch = nullptr;
  bool single = false;  // reading one patch for a reload: the next header ends it
  OpenLevel open[kMaxLevelDepth];
  int depth = 0;
  int ignoredDepth = 0;  // submenus opened beyond kMaxLevelDepth, whose end blocks are still to come
  long budget = kItemBudget;
  PatchItem* rootTail = nullptr;
  // Memory ran out: the reading stops, and what it built is thrown away rather than shown as the whole.
  bool noMemory = false;

  [[gnu::always_inline]] ItemLevel* level() { return depth ? open[depth - 1].level : &patch->root; }
  [[gnu::always_inline]] PatchItem** tail() { return depth ? &open[depth - 1].tail : &rootTail; }
  // Counts one more item or choice against the budget; false when it is spent.
  [[gnu::always_inline]] bool take() {
    if (budget <= 0 || noMemory) return false;
    --budget;
    return true;
  }
  // Passes a fresh record through, noting when there was none.
  template <typename T>
  T* got(T* record) {
    if (!record) noMemory = true;
    return record;
  }
};

// A token as [start, end); empty when there is none.
struct Token {
  const char* start = nullptr;
  int size = 0;
};

// Item positions add up as the phone's words do, wrapping rather than overflowing.
inline std::int32_t addPositions(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// ---- value_readers.cpp: tokens, labels and the attributes of an item block

Token tokenAt(const char* p);
// Copies a token into a record field of `capacity` bytes (always zero-terminated). Inline: a call would cost the
// phone more than the bound it computes.
inline void copyToken(char* dst, int capacity, Token t) {
  copyChars(dst, t.start, t.size < capacity - 1 ? t.size : capacity - 1);
}
// Item labels are kept without backquotes and line breaks, choice labels without backquotes only. Returns the
// length kept.
int cleanLabel(char* dst, Token t, bool keepLineBreaks = false);

// The position after the first of the two keys found in the block, or null.
const char* attribute(const BlockKeys& keys, const char* block, Key key1, Key key2 = {});
// The number after the first of the two keys found, read after white space into `out`; `out` is kept without one.
void readInt(const BlockKeys& keys, const char* block, std::int32_t* out, std::int32_t max, std::int32_t min, Key key1,
             Key key2 = {});
void readByte(const BlockKeys& keys, const char* block, std::uint8_t* out, std::int32_t max, std::int32_t min, Key key1,
              Key key2 = {});
void readText(char* dst, int capacity, const BlockKeys& keys, const char* block, Key key1, Key key2 = {});
// The minimum of the block's range, after white space, or null.
const char* rangeAttribute(const BlockKeys& keys, const char* block);
// The maximum of a range: after the first "." following the minimum's start, at the first decimal digit.
const char* rangeMaximum(const char* minimum);
// The "ml=" / "maxlen=" length within 0..capacity.
std::int32_t readMaxLength(const BlockKeys& keys, const char* block, std::int32_t capacity);
void readWideValue(std::uint16_t* dst, Token t);
void readHexValue(std::uint8_t* dst, Token t);

// ---- choice_readers.cpp: choice lists and an option's choices

// Entries of a choice-list definition, from `p` after its name.
void addPrepareData(Reader& r, ChoiceList* list, const char* p, const char* blockEnd);
// Inline choices of an option, from `p` after its label.
void cboxItemColon(Reader& r, OptionData* option, const char* p, const char* blockEnd);
// Copies the patch's choice list called `name` into the option.
void addPreDataToCBoxItem(Reader& r, OptionData* option, Token name);

// ---- item_levels.cpp: submenus and templates

void openLevel(Reader& r, const char* afterKey, bool isTemplate);
// Appends the innermost open level to its parent.
void closeLevel(Reader& r);
// Reading stopped for lack of memory: the submenus and templates still open belong to nothing yet.
void discardOpenLevels(Reader& r);
// The patch's first template whose name begins with `name`, or null.
ItemLevel* findTemplate(PatchConfig* patch, const char* name);
// Appends deep copies of a template's items to `level`, their positions counted from `base`.
void subMenuCopy(Reader& r, ItemLevel* level, PatchItem** tail, const ItemLevel* from, std::int32_t base, int depth);

// ---- item_reader.cpp

// One item block: its kind by the keyword after its position, its label, its attributes.
void doItemJob(Reader& r, const char* block, const char* blockEnd, const BlockKeys& keys);

}  // namespace tarvel::description
