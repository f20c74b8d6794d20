// The catalogue's order, accessors, level stack and the rebuild of one patch.
#include <string>
#include <vector>

#include "patch_editor/model/tests/model_fixture.h"

namespace tarvel::testing {
namespace {

using Catalogue = ModelTest;

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (PatchConfig* p = ptcfgtop; p; p = p->next) {
    out.push_back(p->info->name);
    // For the last patch this compares p with itself; only the links between patches are checked
    // here.
    EXPECT_EQ(p->next ? p->next->prev : p, p);
  }
  return out;
}

TEST_F(Catalogue, PatchesAreSortedByNameWithoutRegardToCase) {
  read("{p=beta id=1}{p=Alpha id=2}{p=alpha2 id=3}");
  // The sort ignores case, so "Alpha" comes before "alpha2" and "alpha2" before "beta".
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
  EXPECT_EQ(ptcfgtop->prev, nullptr);
  EXPECT_EQ(patch_n, 3);
}

// Patches with equal names come out in reverse file order in the first case and in file order in
// the second; the ids fix both outcomes.
TEST_F(Catalogue, EqualNamesKeepTheExchangeOrder) {
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {"{p=B id=first}{p=A id=a}{p=B id=second}", {"a", "second", "first"}},
      // In reverse file order the chain is B2, B1, A: the exchange moves B2 behind B1.
      {"{p=A id=a}{p=B id=first}{p=B id=second}", {"a", "first", "second"}},
  };
  for (const auto& c : cases) {
    read(c.text);
    std::vector<std::string> ids;
    for (PatchConfig* p = ptcfgtop; p; p = p->next) ids.push_back(p->info->id);
    EXPECT_EQ(ids, c.ids) << c.text;
    // Freed between cases so each read starts from an empty catalogue.
    freeCatalogue();
  }
}

TEST_F(Catalogue, AccessorsOfPatchesAndChoices) {
  read("{p=B id=12345678}{p=A id=x}{0x10 o Mode Off=0 On=1 v=5}");
  // Patches are indexed from 0 in sorted order (A, B), so index 1 is "B" and index 2 is past the
  // end.
  EXPECT_STREQ(getPatchConfigItem(1)->info->name, "B");
  EXPECT_EQ(getPatchConfigItem(2), nullptr);
  EXPECT_EQ(getPatchConfigItem(-1), nullptr);
  EXPECT_EQ(isPatchExistedByID("12345678"), 1);
  // Identifiers match without regard to case.
  EXPECT_EQ(isPatchExistedByID("X"), 1);
  EXPECT_EQ(isPatchExistedByID("y"), 0);

  auto& mode = data<OptionData>(ptcfgtop->root, "Mode");
  EXPECT_EQ(getMaxCBoxItem(&mode), 3);  // the value attribute became a choice too
  EXPECT_STREQ(getCurCBoxItem(&mode, 1)->name, "On");
  EXPECT_EQ(getCurCBoxItem(&mode, 3), nullptr);
  int position = 0;
  // A value of 5 matches the choice made from the value attribute; the position is 1-based, so it
  // is 3.
  EXPECT_STREQ(getInitCBoxItem(&mode, &position)->name, "v");
  EXPECT_EQ(position, 3);
  mode.value = 7;
  // With no matching choice the result is null and the position falls back to 1.
  EXPECT_EQ(getInitCBoxItem(&mode, &position), nullptr);
  EXPECT_EQ(position, 1);
  mode.value = 1;
  EXPECT_STREQ(getInitCBoxItem(&mode, &position)->name, "On");
  EXPECT_EQ(position, 2);
}

TEST_F(Catalogue, OnOffBits) {
  PatchConfig* p = read("{p=A}");
  // A fresh patch starts at 0x7F, and each call flips one bit and returns the new byte; bit 8 is
  // outside the byte and changes nothing.
  EXPECT_EQ(setPatchOnOff(p, 7), 0xFF);
  EXPECT_EQ(getPatchOnOff(p, 7), 1);
  EXPECT_EQ(setPatchOnOff(p, 7), 0x7F);
  EXPECT_EQ(setPatchOnOff(p, 8), 0x7F);
  EXPECT_EQ(getPatchOnOff(p, 8), 0);
  EXPECT_EQ(getPatchOnOff(nullptr, 0), 0);
  EXPECT_EQ(setPatchOnOff(nullptr, 0), 0);
}

TEST_F(Catalogue, LevelStack) {
  PatchConfig* p = read("{p=A}{sm Sub}{1 b X}{endsm}");
  EXPECT_EQ(isTopSubMenu(), 0);
  pushToItemStack(&p->root);
  updateStackPtcfg(p);
  EXPECT_EQ(isTopSubMenu(), 0);
  updateStackEditCurItem(3);
  // A negative index is ignored, so the 3 set just before stays.
  updateStackEditCurItem(-1);
  EXPECT_EQ(editItemList->curItem, 3);
  // A pushed level takes its patch from the level below and starts at item 0; popping it brings
  // back the outer level's item.
  pushToItemStack(&data<ItemLevel>(p->root, "Sub"));
  EXPECT_EQ(isTopSubMenu(), 1);
  EXPECT_EQ(editItemList->patch, p);
  EXPECT_EQ(editItemList->curItem, 0);
  EXPECT_EQ(editItemList->outer->inner, editItemList);
  popItemStack();
  EXPECT_EQ(editItemList->inner, nullptr);
  EXPECT_EQ(editItemList->curItem, 3);
  popItemStack();
  // A pop on the last level leaves an empty stack.
  popItemStack();
  EXPECT_EQ(editItemList, nullptr);
}

TEST_F(Catalogue, ReloadRebuildsOnePatchInPlace) {
  read("{p=A id=1}{1 b X v=1}{p=B id=2}{1 b Y v=2}{p=C id=3}");
  PatchConfig* b = ptcfgtop->next;
  data<ByteData>(b->root, "Y").value = 99;
  b->onOff = 0;
  b->changed = 1;
  // The description changed meanwhile: B gets a new item, the others stay as they are.
  describe("{p=A id=1}{1 b X v=1}{p=B id=2} Note {1 b Y v=2}{2 b New}{p=C id=3}");
  reloadThisPatch(b);
  PatchConfig* fresh = ptcfgtop->next;
  EXPECT_STREQ(fresh->info->name, "B");
  EXPECT_EQ(fresh->prev, ptcfgtop);
  EXPECT_EQ(fresh->next->prev, fresh);
  // The rebuilt patch keeps its place in the chain. Its on/off byte, changed flag and values go
  // back to the description (0x7F, 0 and 2), and text before its first item becomes a text line.
  EXPECT_EQ(fresh->onOff, 0x7F);
  EXPECT_EQ(fresh->changed, 0);
  EXPECT_EQ(data<ByteData>(fresh->root, "Y").value, 2);
  EXPECT_EQ(fresh->root.items->kind, ITEM_TEXT_LINE);
  EXPECT_TRUE(item(fresh->root, "New"));
  EXPECT_EQ(count(fresh->root), 3);
  EXPECT_EQ(patch_n, 3);

  // A header no longer in the description: nothing changes.
  PatchConfig* first = ptcfgtop;
  describe("{p=Other}");
  reloadThisPatch(first);
  EXPECT_EQ(ptcfgtop, first);
  EXPECT_TRUE(item(first->root, "X"));
}

TEST_F(Catalogue, FreeingLeavesNothingAllocated) {
  // Uses a choice list, a template with a submenu, its use, an info block, a text line and an int
  // array, so every kind of block is freed.
  read("{p=A}{c=l a=1 b=2}{tp T}{1 o O c=l}{sm S}{2 s Str}{endsm}{endtp}{0x10 usetp T}{info x} line {5 i(4) N}");
  freeCatalogue();
  EXPECT_EQ(ptcfgtop, nullptr);
  // TearDown checks that every block went back.
}

// Every allocation of a read, failed in turn: the read either gives the whole catalogue (the sort does without its
// memory) or nothing, with every block given back; a reload refused for memory leaves the patch as it was.
TEST_F(Catalogue, FailedAllocationsLeaveNothingHalfRead) {
  const std::string text =
      "{p=B id=2}{1 b Y}{p=A id=1}{c=l `a a`=1 b=2}{tp T}{1 o O c=l}{sm S}{2 s Str}{endsm}{endtp}{0x10 usetp T}"
      "{info x} line {5 i(4) N}{6 o In x=1 y=2}{sm=M}{7 cb C}{endsm}{p=B id=3}";
  auto order = [] {
    std::vector<std::string> ids;
    for (PatchConfig* p = ptcfgtop; p; p = p->next) ids.push_back(p->info->id);
    return ids;
  };
  read(text);
  const std::vector<std::string> whole = order();
  freeCatalogue();
  patch_n = 0;

  int result = 0;
  // Runs the read once per allocation, failing the nth; the check gets n and whether a refusal was
  // seen.
  failEachAllocation([&] { result = readConfig(0); },
                     [&](unsigned n, bool refused) {
                       if (result == kNoMemory) {
                         EXPECT_TRUE(refused) << n;
                         EXPECT_EQ(ptcfgtop, nullptr) << n;
                         EXPECT_EQ(patch_n, 0) << n;
                         // The settings image alone is left.
                         EXPECT_EQ(phone.phone().heap.release_all(nullptr).blocks, 1u) << n;
                         // Allocated again so the next attempt has an image to read into.
                         ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize));
                         return;
                       }
                       EXPECT_EQ(result, kLoaded) << n;
                       // Any read that did not run out gives the same order as the unhindered one,
                       // even when the sort's memory is refused.
                       EXPECT_EQ(order(), whole) << n;
                       freeCatalogue();
                       patch_n = 0;
                     });

  read(text);
  PatchConfig* a = ptcfgtop;
  data<OptionData>(a->root, "In").value = 2;
  failEachAllocation([&] { result = reloadThisPatch(a); },
                     [&](unsigned n, bool refused) {
                       if (!refused) {
                         EXPECT_EQ(result, kLoaded);
                         // A successful reload returns In to its description default of 0; a
                         // refused one keeps the old patch and its edit of 2.
                         EXPECT_EQ(data<OptionData>(ptcfgtop->root, "In").value, 0);
                         return;
                       }
                       EXPECT_EQ(result, kNoMemory) << n;
                       EXPECT_EQ(ptcfgtop, a) << n;
                       EXPECT_EQ(data<OptionData>(a->root, "In").value, 2) << n;
                     });
}

}  // namespace
}  // namespace tarvel::testing
