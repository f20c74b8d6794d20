/*
 * Holds one byte copy of the data of every item in a patch, laid out in forEachItem's order.
 * Taking a snapshot walks the tree twice, once to total the sizes and once to copy. Restoring
 * walks it again and copies back. Only one snapshot exists at a time, kept with its patch and the
 * patch's starting `changed`. The copy carries no marks between items, so the patch's tree must
 * keep its shape from take to restore.
 */
#include "patch_editor/screens/visit_snapshot.h"

#include "frame/services.h"

namespace tarvel {

namespace {

PatchConfig* snapshot_patch = nullptr;
std::uint8_t* snapshot = nullptr;
int started_changed = 0;

// Walks every item of a level and its submenus in one fixed order, the order the snapshot keeps them in.
template <typename Visit>
void forEachItem(PatchItem* item, Visit&& visit) {
  for (; item; item = item->next) {
    // Items without data add nothing. A submenu or template adds only the items beneath it.
    if (!item->data) continue;
    if (item->kind == ITEM_SUBMENU || item->kind == ITEM_TEMPLATE) {
      forEachItem(static_cast<ItemLevel*>(item->data)->items, visit);
    } else {
      visit(item);
    }
  }
}

}  // namespace

int takeVisitSnapshot(PatchConfig* patch) {
  // Any earlier snapshot is freed first.
  dropVisitSnapshot();
  std::size_t total = 0;
  forEachItem(patch->root.items, [&](PatchItem* item) { total += itemDataSize(item->kind); });
  // An empty total still asks for one byte, so a patch with no data items still gets a snapshot.
  snapshot = static_cast<std::uint8_t*>(fw::malloc(total ? total : 1));
  if (!snapshot) return 0;
  snapshot_patch = patch;
  started_changed = patch->changed;
  std::uint8_t* at = snapshot;
  forEachItem(patch->root.items, [&](PatchItem* item) {
    fw::memcpy(at, item->data, itemDataSize(item->kind));
    at += itemDataSize(item->kind);
  });
  return 1;
}

int visitStartedChanged() { return started_changed; }

void restoreVisitSnapshot() {
  if (!snapshot) return;
  const std::uint8_t* at = snapshot;
  // The walk goes over the patch the snapshot was taken of, not any patch the caller names.
  forEachItem(snapshot_patch->root.items, [&](PatchItem* item) {
    fw::memcpy(item->data, at, itemDataSize(item->kind));
    at += itemDataSize(item->kind);
  });
  dropVisitSnapshot();
}

void dropVisitSnapshot() {
  if (snapshot) fw::mfree(snapshot);
  snapshot = nullptr;
  snapshot_patch = nullptr;
  started_changed = 0;
}

}  // namespace tarvel
