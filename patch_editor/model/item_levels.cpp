/*
 * Keeps the stack of submenus and templates open during a read, attaches each to its parent when
 * its end block comes, and frees the open ones when memory runs out. Templates are found by name
 * prefix and copied item by item into the level that uses them, with every copy charged to the
 * read's budget.
 */
#include "frame/services.h"
#include "patch_editor/model/conversions.h"
#include "patch_editor/model/description_reading.h"

namespace tarvel::description {

void openLevel(Reader& r, const char* afterKey, bool isTemplate) {
  // Past the depth limit only the count grows, so the matching end block is consumed without
  // popping and the items keep going to the deepest kept level.
  if (r.depth == kMaxLevelDepth) {
    ++r.ignoredDepth;
    return;
  }
  char name[kNameSize];
  cleanLabel(name, tokenAt(afterKey));
  auto* level = r.got(newRecord<ItemLevel>());
  if (!level) return;
  fw::memcpy(level->name, name, kNameSize);
  r.open[r.depth++] = {level, isTemplate, nullptr};
}

void closeLevel(Reader& r) {
  // Ignored levels are the innermost, so their end blocks come first.
  if (r.ignoredDepth) {
    --r.ignoredDepth;
    return;
  }
  const OpenLevel closing = r.open[--r.depth];
  // A template belongs to the patch's root level wherever it was opened.
  ItemLevel* parent = closing.isTemplate ? &r.patch->root : r.level();
  PatchItem** tail = closing.isTemplate ? &r.rootTail : r.tail();
  r.got(addItemToConfig(closing.level, parent, closing.isTemplate ? ITEM_TEMPLATE : ITEM_SUBMENU, 0,
                        closing.level->name, length(closing.level->name), tail));
}

void discardOpenLevels(Reader& r) {
  while (r.depth > 0) {
    ItemLevel* level = r.open[--r.depth].level;
    freePatchItem(level);
    fw::mfree(level);
  }
  r.ignoredDepth = 0;
}

// ---- templates

ItemLevel* findTemplate(PatchConfig* patch, const char* name) {
  // The name "menu" matches a template called "Menus", since case is ignored; the first such
  // template in root order wins.
  const int n = length(name);
  for (PatchItem* item = patch->root.items; item; item = item->next) {
    if (item->kind != ITEM_TEMPLATE) continue;
    auto* level = static_cast<ItemLevel*>(item->data);
    if (strncmpNoCase(level->name, name, n) == 0) return level;
  }
  return nullptr;
}

namespace {

// A byte copy of the item's fixed-size record, so any pointer inside it still points into the
// template.
void* copyData(Reader& r, const PatchItem* item) {
  const std::size_t size = itemDataSize(item->kind);
  void* data = r.got(fw::malloc(size));
  if (data) fw::memcpy(data, item->data, size);
  return data;
}

}  // namespace

void subMenuCopy(Reader& r, ItemLevel* level, PatchItem** tail, const ItemLevel* from, std::int32_t base, int depth) {
  for (const PatchItem* item = from->items; item; item = item->next) {
    // Choice lists and nested templates are not copied into the level that uses the template.
    if (item->kind == ITEM_CHOICE_LIST || item->kind == ITEM_TEMPLATE) continue;
    if (!r.take()) return;
    const int labelLength = length(item->name);
    if (item->kind == ITEM_SUBMENU) {
      // A submenu has no position of its own: its copy keeps 0, so that it never stands for a stored position.
      auto* copy = r.got(newRecord<ItemLevel>());
      if (!copy) return;
      fw::memcpy(copy->name, static_cast<const ItemLevel*>(item->data)->name, kNameSize);
      PatchItem* copyTail = nullptr;
      // Below kMaxLevelDepth levels the copied submenu stays empty, which bounds the recursion.
      if (depth < kMaxLevelDepth)
        subMenuCopy(r, copy, &copyTail, static_cast<const ItemLevel*>(item->data), base, depth + 1);
      r.got(addItemToConfig(copy, level, ITEM_SUBMENU, 0, item->name, labelLength, tail));
    } else if (item->kind == ITEM_OPTION) {
      auto* copy = static_cast<OptionData*>(copyData(r, item));
      if (!copy) return;
      // The copied pointer would share the template's choices, so the list is rebuilt with one
      // budget unit per choice, and it may end short when the budget runs out.
      copy->items = nullptr;
      for (const CBoxItem* c = static_cast<const OptionData*>(item->data)->items; c && r.take(); c = c->next)
        r.got(addItemToCBox(&copy->items, c->name, length(c->name), c->value));
      // Positions are the template's offsets from the use's position: base 0x100 and bpos 4 give
      // 0x104.
      r.got(addItemToConfig(copy, level, item->kind, addPositions(base, item->bpos), item->name, labelLength, tail));
    } else {
      const std::int32_t position = item->kind == ITEM_TEXT_LINE ? 0 : addPositions(base, item->bpos);
      void* copy = copyData(r, item);
      if (!copy) return;
      r.got(addItemToConfig(copy, level, item->kind, position, item->name, labelLength, tail));
    }
    if (r.noMemory) return;
  }
}

}  // namespace tarvel::description
