/*
 * Keeps the patch catalogue as a doubly linked chain of PatchConfig records, headed by ptcfgtop
 * and counted in patch_n. Each record holds a tree of PatchItem levels, and each item's data is
 * freed according to the item's kind. Records and items are heap blocks, and labels are stored
 * inline after each item, cut to kNameSize - 1 characters. Sorting relinks the chain by a stable
 * merge sort; when names repeat, it redoes the order with the content-swapping exchange sort. The
 * editor's descent into submenus is kept on a separate stack of ItemStackFrame records, topped by
 * editItemList.
 */
#include "patch_editor/model/catalogue.h"

#include <cstring>

#include "frame/services.h"
#include "patch_editor/model/conversions.h"

namespace tarvel {

PatchConfig* ptcfgtop = nullptr;
std::int32_t patch_n = 0;
std::int32_t PTCFG_CUR = 0;
ItemStackFrame* editItemList = nullptr;

namespace {

// Clamps a label length to the range 0 to kNameSize - 1, leaving a byte for the terminator; -3
// becomes 0.
int cappedLength(int length) { return length < 0 ? 0 : (length > kNameSize - 1 ? kNameSize - 1 : length); }

void freeItemData(std::int32_t kind, void* data) {
  if (!data) return;
  switch (kind) {
    // Choice-list and option data own a chain of CBoxItems, and submenu and template data own a
    // level of items. These are freed first, recursively through freePatchItem, and then the data
    // block itself.
    case ITEM_CHOICE_LIST: freeCBoxItems(static_cast<ChoiceList*>(data)->items); break;
    case ITEM_OPTION: freeCBoxItems(static_cast<OptionData*>(data)->items); break;
    case ITEM_SUBMENU:
    case ITEM_TEMPLATE: freePatchItem(static_cast<ItemLevel*>(data)); break;
    default: break;
  }
  fw::mfree(data);
}

// Names ordered as the patch list shows them: ASCII letters folded, other bytes by code.
int compareNames(const PatchConfig* a, const PatchConfig* b) {
  return strncmpNoCase(a->info->name, b->info->name, kNameSize);
}

PatchConfig* mergeByName(PatchConfig* a, PatchConfig* b) {
  PatchConfig head{};
  PatchConfig* tail = &head;
  while (a && b) {
    // b is taken only when its name is strictly smaller, so on equal names a's record comes first
    // and the merge is stable.
    if (compareNames(b, a) < 0) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

// Stable merge sort of the chain by relinking (nobody holds a patch while the catalogue is being built).
PatchConfig* sortByName(PatchConfig* first, std::int32_t length) {
  if (length < 2) return first;
  PatchConfig* middle = first;
  // The first half keeps length / 2 records: with 5, the loop takes one step, cuts after the
  // second record and leaves three. Only next links are set; the prev links are rebuilt by
  // sortPatchConfigList.
  for (std::int32_t i = 1; i < length / 2; ++i) middle = middle->next;
  PatchConfig* second = middle->next;
  middle->next = nullptr;
  return mergeByName(sortByName(first, length / 2), sortByName(second, length - length / 2));
}

// The exchange sort the patch list has always had: it decides where patches of equal names end up.
void exchangeSort() {
  // swapPatchConfigList exchanges the records' contents, not their places. p and q stay where they
  // are in the chain while their patches trade places, so a pointer held to a record then names
  // another patch.
  for (PatchConfig* p = ptcfgtop; p; p = p->next)
    for (PatchConfig* q = p->next; q; q = q->next)
      if (compareNames(p, q) > 0) swapPatchConfigList(p, q);
}

}  // namespace

void* newRecord(std::size_t size) {
  // Zeroed here, a word at a time, rather than by the firmware: a catalogue is tens of thousands of records.
  void* record = fw::malloc(size);
  // A null from malloc is passed on without zeroing.
  if (record) std::memset(record, 0, size);
  return record;
}

std::size_t itemDataSize(std::int32_t kind) {
  switch (kind) {
    case ITEM_CHOICE_LIST: return sizeof(ChoiceList);
    case ITEM_TEXT_LINE: return sizeof(TextLineData);
    case ITEM_CHECKBOX: return sizeof(CheckBoxData);
    case ITEM_XY2:
    case ITEM_XY: return sizeof(XyData);
    case ITEM_BYTE:
    case ITEM_SLIDER: return sizeof(ByteData);
    case ITEM_INT: return sizeof(IntData);
    case ITEM_OPTION: return sizeof(OptionData);
    case ITEM_COLOR:
    case ITEM_ADDRESS:
    case ITEM_TIMEINMS: return sizeof(ValueData);
    case ITEM_STRING: return sizeof(StringData);
    case ITEM_USTRING: return sizeof(UStringData);
    case ITEM_SUBMENU:
    case ITEM_TEMPLATE: return sizeof(ItemLevel);
    case ITEM_HEX: return sizeof(HexData);
    case ITEM_SELECTFILE: return sizeof(SelectFileData);
    case ITEM_SELECTDIR: return sizeof(SelectDirData);
    case ITEM_BYTE_ARRAY: return sizeof(ByteArrayData);
    case ITEM_INT_ARRAY: return sizeof(IntArrayData);
    case ITEM_CONST: return sizeof(ConstData);
    // Kinds without data, and unknown kinds, give 0.
    default: return 0;
  }
}

PatchConfig* newPatchConfig() {
  auto* patch = newRecord<PatchConfig>();
  if (!patch) return nullptr;
  // onOff starts at kNewPatchOnOff. A record without its PatchInfo is never returned.
  patch->onOff = kNewPatchOnOff;
  patch->info = newRecord<PatchInfo>();
  if (!patch->info) {
    fw::mfree(patch);
    return nullptr;
  }
  return patch;
}

PatchConfig* addPatchConfigList() {
  PatchConfig* patch = newPatchConfig();
  if (!patch) return nullptr;
  // New patches go in at the head, so the chain lists them newest first until it is sorted;
  // patch_n counts each one.
  patch->next = ptcfgtop;
  if (ptcfgtop) ptcfgtop->prev = patch;
  ptcfgtop = patch;
  ++patch_n;
  return patch;
}

PatchItem* addItemToConfig(void* data, ItemLevel* level, std::int32_t kind, std::int32_t bpos, const char* label,
                           int labelLength, PatchItem** tail) {
  labelLength = cappedLength(labelLength);
  // Every field is set below: no need to zero the record first.
  auto* item = static_cast<PatchItem*>(fw::malloc(sizeof(PatchItem) + static_cast<std::size_t>(labelLength) + 1));
  if (!item) {
    // The data is freed here on failure: the call takes ownership of it either way, so callers
    // must not free it again.
    freeItemData(kind, data);
    return nullptr;
  }
  item->prev = item->next = nullptr;
  item->bpos = bpos;
  item->kind = kind;
  item->data = data;
  copyChars(item->name, label, labelLength);
  if (!level->items) {
    level->items = item;
  } else {
    // tail is only a hint: the walk starts from the last item the caller saw and still runs to the
    // real end, so a stale tail costs only time.
    PatchItem* last = tail && *tail ? *tail : level->items;
    while (last->next) last = last->next;
    last->next = item;
    item->prev = last;
  }
  if (tail) *tail = item;
  return item;
}

CBoxItem* addItemToCBox(CBoxItem** items, const char* label, int labelLength, std::uint8_t value) {
  labelLength = cappedLength(labelLength);
  auto* choice = static_cast<CBoxItem*>(fw::malloc(sizeof(CBoxItem) + static_cast<std::size_t>(labelLength) + 1));
  // Unlike addItemToConfig, nothing is freed on failure.
  if (!choice) return nullptr;
  choice->prev = choice->next = nullptr;
  choice->value = value;
  copyChars(choice->name, label, labelLength);
  if (!*items) {
    *items = choice;
  } else {
    CBoxItem* last = *items;
    while (last->next) last = last->next;
    last->next = choice;
    choice->prev = last;
  }
  return choice;
}

void freeCBoxItems(CBoxItem* items) {
  while (items) {
    CBoxItem* next = items->next;
    fw::mfree(items);
    items = next;
  }
}

void freePatchItem(ItemLevel* level) {
  PatchItem* item = level->items;
  while (item) {
    PatchItem* next = item->next;
    freeItemData(item->kind, item->data);
    fw::mfree(item);
    item = next;
  }
  level->items = nullptr;
}

void freePatchConfig(PatchConfig* patch) {
  if (patch->info) {
    // otherInfo goes with the info block; the root level's items and their data follow.
    if (patch->info->otherInfo) fw::mfree(patch->info->otherInfo);
    fw::mfree(patch->info);
  }
  freePatchItem(&patch->root);
  fw::mfree(patch);
}

void freeCatalogue() {
  while (ptcfgtop) {
    PatchConfig* next = ptcfgtop->next;
    // Clearing the next record's prev keeps the chain consistent while records are freed one by
    // one. patch_n is left as it is, so callers reset it.
    if (next) next->prev = nullptr;
    freePatchConfig(ptcfgtop);
    ptcfgtop = next;
  }
}

void swapPatchConfigList(PatchConfig* a, PatchConfig* b) {
  // Everything but the links is swapped: a takes b's contents and b takes a's, and each keeps its
  // own prev and next.
  PatchConfig held = *a;
  *a = *b;
  a->prev = held.prev;
  a->next = held.next;
  PatchConfig* bPrev = b->prev;
  PatchConfig* bNext = b->next;
  *b = held;
  b->prev = bPrev;
  b->next = bNext;
}

void sortPatchConfigList() {
  // For patches whose names all differ every sort gives the same order, so the quick one serves; equal names
  // keep the places the exchange sort gives them, as long as the catalogue is small enough for it.
  constexpr std::int32_t kExchangeSortLimit = 4096;
  std::int32_t length = 0;
  for (PatchConfig* p = ptcfgtop; p; p = p->next) ++length;
  PatchConfig** original = nullptr;
  // Only chains of 2 to 4096 records remember their original order. Longer chains keep the merge
  // sort's stable order even when names repeat.
  if (length <= kExchangeSortLimit && length > 1) {
    original = static_cast<PatchConfig**>(fw::malloc(sizeof(PatchConfig*) * static_cast<std::size_t>(length)));
    // Without memory to remember the file's order, the exchange sort orders the chain as it stands: slower, and
    // the same order.
    if (!original) return exchangeSort();
    std::int32_t i = 0;
    for (PatchConfig* p = ptcfgtop; p; p = p->next) original[i++] = p;
  }
  ptcfgtop = sortByName(ptcfgtop, length);
  bool equalNames = false;
  PatchConfig* prev = nullptr;
  // The merge sort set only next links, so this walk rebuilds every prev. It also notes whether
  // any neighbours share a name; after sorting, equal names are always neighbours.
  for (PatchConfig* p = ptcfgtop; p; prev = p, p = p->next) {
    p->prev = prev;
    if (prev && compareNames(prev, p) == 0) equalNames = true;
  }
  if (!original) return;
  // When a name repeats, the chain is put back in its original order from the array and the
  // exchange sort is run on it. The result is then exactly what the exchange sort alone would
  // give.
  if (equalNames) {
    for (std::int32_t i = 0; i < length; ++i) {
      original[i]->prev = i ? original[i - 1] : nullptr;
      original[i]->next = i + 1 < length ? original[i + 1] : nullptr;
    }
    ptcfgtop = original[0];
    exchangeSort();
  }
  fw::mfree(original);
}

PatchConfig* getPatchConfigItem(int index) {
  if (index < 0) return nullptr;
  PatchConfig* p = ptcfgtop;
  while (p && index--) p = p->next;
  return p;
}

int getMaxCBoxItem(const OptionData* option) {
  int n = 0;
  for (const CBoxItem* c = option->items; c; c = c->next) ++n;
  return n;
}

CBoxItem* getCurCBoxItem(const OptionData* option, int index) {
  if (index < 0) return nullptr;
  CBoxItem* c = option->items;
  while (c && index--) c = c->next;
  return c;
}

CBoxItem* getInitCBoxItem(const OptionData* option, int* position) {
  int n = 1;
  for (CBoxItem* c = option->items; c; c = c->next, ++n) {
    if (c->value == option->value) {
      *position = n;
      return c;
    }
  }
  *position = 1;
  return nullptr;
}

int getPatchOnOff(const PatchConfig* patch, int bit) {
  // Bits outside 0 to kMainSwitchBit, and a null patch, read as 0.
  if (!patch || bit < 0 || bit > kMainSwitchBit) return 0;
  return (patch->onOff >> bit) & 1;
}

int setPatchOnOff(PatchConfig* patch, int bit) {
  if (!patch) return 0;
  // Toggles the bit and returns the whole byte. An out-of-range bit changes nothing, and the byte
  // is still returned.
  if (bit >= 0 && bit <= kMainSwitchBit) patch->onOff = static_cast<std::uint8_t>(patch->onOff ^ (1u << bit));
  return patch->onOff;
}

int isPatchExistedByID(const char* id) {
  for (const PatchConfig* p = ptcfgtop; p; p = p->next)
    if (strncmpNoCase(p->info->id, id, 16) == 0) return 1;
  return 0;
}

int pushToItemStack(ItemLevel* level) {
  auto* frame = newRecord<ItemStackFrame>();
  if (!frame) return 0;
  frame->outer = editItemList;
  // A new frame inherits the patch of the frame below it. The bottom frame starts without one
  // until updateStackPtcfg sets it.
  frame->patch = editItemList ? editItemList->patch : nullptr;
  frame->level = level;
  if (editItemList) editItemList->inner = frame;
  editItemList = frame;
  return 1;
}

void popItemStack() {
  if (!editItemList) return;
  ItemStackFrame* outer = editItemList->outer;
  fw::mfree(editItemList);
  editItemList = outer;
  // The new top loses its inner link, which pointed at the freed frame.
  if (editItemList) editItemList->inner = nullptr;
}

void updateStackEditCurItem(int index) {
  // A negative index is ignored, as is a call with an empty stack.
  if (editItemList && index >= 0) editItemList->curItem = index;
}

void updateStackPtcfg(PatchConfig* patch) {
  if (editItemList) editItemList->patch = patch;
}

// 1 only when a frame is on the stack and its level has a non-empty name.
int isTopSubMenu() { return editItemList && editItemList->level->name[0] ? 1 : 0; }

}  // namespace tarvel
