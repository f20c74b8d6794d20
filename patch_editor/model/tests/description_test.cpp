// The description reader: a text in, records out.
#include <string>
#include <vector>

#include "patch_editor/model/tests/model_fixture.h"

namespace tarvel::testing {
namespace {

using Description = ModelTest;

// Labels of one level in list order, without going into submenus.
std::vector<std::string> labels(const ItemLevel& level) {
  std::vector<std::string> out;
  for (PatchItem* i = level.items; i; i = i->next) out.push_back(i->name);
  return out;
}

// Name and value of each entry in a choice chain, in order.
std::vector<std::pair<std::string, int>> choices(const CBoxItem* c) {
  std::vector<std::pair<std::string, int>> out;
  for (; c; c = c->next) out.emplace_back(c->name, c->value);
  return out;
}

// Text before the first block is ignored, and pf=n sets noProfile. The on/off byte starts at 0x7F,
// and a second info block replaces the first one's text.
TEST_F(Description, HeaderFieldsInfoAndQuotedNames) {
  PatchConfig* p = read(
      "before {patch=`Two words` ver=1.2.3 cp=`A. Writer` id=ab12 mem=100 pf=n}"
      "{info `What it does`}{info Replaced}");
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->info->name, "Two words");
  EXPECT_STREQ(p->info->version, "1.2.3");
  EXPECT_STREQ(p->info->author, "A. Writer");
  EXPECT_STREQ(p->info->id, "ab12");
  EXPECT_EQ(p->memSize, 100);
  EXPECT_EQ(p->noProfile, 1);
  EXPECT_EQ(p->onOff, 0x7F);
  ASSERT_TRUE(p->info->otherInfo);
  EXPECT_STREQ(p->info->otherInfo, "Replaced");
  EXPECT_EQ(patch_n, 1);

  const struct {
    const char* text;
    const char* name;
  } headers[] = {
      {"{patch= `Two words`}", "Two"},  // the quoted name must follow "=" directly
      {"{patch `Two words`}", "Two words"},
      {"{p Short id=1}", "Short"},
      {"{ p=Eq}", "Eq"},
      {"{version=12345678901 patch=X}", "X"},
  };
  // The catalogue is freed first so each header makes the only patch.
  for (const auto& h : headers) {
    freeCatalogue();
    ASSERT_TRUE(read(h.text)) << h.text;
    EXPECT_STREQ(ptcfgtop->info->name, h.name) << h.text;
  }
  EXPECT_STREQ(ptcfgtop->info->version, "");  // searched only after the keyword
}

// Number items: a checkbox takes its bit from after the dot, and ".9" gives bit 8.
TEST_F(Description, NumberItemsAndTheirRanges) {
  PatchConfig* p = read(
      "{p=T}{0x10 cb Sound}{0x10.7 cb Sound2 v=0}{0x11.9 cb Nine}"
      "{5 b Level r=-20..20 v=-30}{6 b Plain}{7 i Delta r=-50..100}{8 i Mask r=0x10..0x20 v=-300000000}"
      "{9 sl Volume v=300 r=5..260}{10 co Colour v=0xFF00FF}{11 a Entry v=A0000000}{12 ms Delay v=-3}"
      "{13 const Magic v=300 size=9}{14 const One v=7}");
  ItemLevel& root = p->root;
  EXPECT_EQ(item(root, "Sound")->bpos, 0x10);
  EXPECT_EQ(data<CheckBoxData>(root, "Sound").bit, 0);
  EXPECT_EQ(data<CheckBoxData>(root, "Sound").value, 0);
  EXPECT_EQ(data<CheckBoxData>(root, "Sound2").bit, 7);
  EXPECT_EQ(data<CheckBoxData>(root, "Sound2").value, 1);  // a value attribute checks the box
  EXPECT_EQ(data<CheckBoxData>(root, "Nine").bit, 8);

  auto& level = data<ByteData>(root, "Level");
  EXPECT_EQ(level.value, 0xE2);  // -30 stands: the range does not clamp the value
  // r=-20..20 stores -20 in byte form, 0xEC; with no range the limits are 0x81 and 0xFF.
  EXPECT_EQ(level.min, 0xEC);
  EXPECT_EQ(level.max, 20);
  auto& plain = data<ByteData>(root, "Plain");
  EXPECT_EQ(plain.min, 0x81);
  EXPECT_EQ(plain.max, 0xFF);

  EXPECT_EQ(data<IntData>(root, "Delta").min, -50);
  EXPECT_EQ(data<IntData>(root, "Delta").max, 100);
  EXPECT_EQ(data<IntData>(root, "Mask").min, 16);
  EXPECT_EQ(data<IntData>(root, "Mask").max, 32);
  EXPECT_EQ(data<IntData>(root, "Mask").value, -0x0FFFFFFF);  // the maximum stops the digits before the sign

  auto& slider = data<ByteData>(root, "Volume");
  // A slider keeps only the low byte of its value and its max: 300 gives 44 and 260 gives 4.
  EXPECT_EQ(slider.value, 300 & 0xFF);
  EXPECT_EQ(slider.min, 5);
  EXPECT_EQ(slider.max, 260 & 0xFF);
  EXPECT_EQ(data<ValueData>(root, "Colour").value, 0xFF00FFu);
  // A0000000 begins with A, so it is read as hex without a prefix.
  EXPECT_EQ(data<ValueData>(root, "Entry").value, 0xA0000000u);
  // The sign is not taken, so -3 gives 0.
  EXPECT_EQ(data<ValueData>(root, "Delay").value, 0u);
  // size=9 is stored as 4; with no size the constant takes 1 byte.
  EXPECT_EQ(data<ConstData>(root, "Magic").size, 4);
  EXPECT_EQ(data<ConstData>(root, "Magic").value, 300u);
  EXPECT_EQ(data<ConstData>(root, "One").size, 1);
}

// The spaces of a block are listed up to a number; beyond it the block is searched as a whole.
TEST_F(Description, AttributesAreFoundHoweverManySpacesComeBefore) {
  // The counts lie on both sides of the point where the block's spaces stop being listed.
  const int counts[] = {1, 30, 31, 32, 33, 200};
  std::string text = "{p=T}";
  for (int spaces : counts) {
    const std::string gap(static_cast<std::size_t>(spaces), ' ');
    const std::string n = std::to_string(spaces);
    // Each count adds a byte and an int whose label and attributes are parted by that many spaces;
    // the count in the label keeps the items apart.
    text += "{5 b B" + n + gap + "r=1..9" + gap + "v=7}{6 i I" + n + gap + "value=3}";
  }
  PatchConfig* p = read(text);
  ASSERT_NE(p, nullptr);
  for (int spaces : counts) {
    const std::string n = std::to_string(spaces);
    EXPECT_EQ(data<ByteData>(p->root, ("B" + n).c_str()).value, 7) << spaces;
    EXPECT_EQ(data<ByteData>(p->root, ("B" + n).c_str()).max, 9) << spaces;
    EXPECT_EQ(data<IntData>(p->root, ("I" + n).c_str()).value, 3) << spaces;
  }
}

TEST_F(Description, TextPositionAndArrayItems) {
  PatchConfig* p = read(
      "{p=T}{20 xy2 Clock x=5000 y=20 w=3 h=4}{24 xy Dot x=7}"
      "{30 s Name v=`hello world` ml=10}{40 s Long ml=999}{60 u Wide v=a\xD0\x90\xE0\xE1}"
      "{100 h Key v=0A1bZZ ml=200}{120 sf File v=`0:\\a b.txt` mask=*.mp3 ml=40}{170 sd Dir v=4:\\Music}"
      "{0x30 byte(200) Big}{0x40 byte(6) Table v=1, 2,300 r=3..200}{0x50 int(3) Ints v=-1,70000}");
  ItemLevel& root = p->root;
  auto& clock = data<XyData>(root, "Clock");
  // x=5000 is clamped to 4095.
  EXPECT_EQ(clock.x, 4095);
  EXPECT_EQ(clock.y, 20);
  EXPECT_EQ(clock.w, 3);
  EXPECT_EQ(clock.h, 4);
  EXPECT_EQ(item(root, "Dot")->kind, ITEM_XY);
  EXPECT_STREQ(data<StringData>(root, "Name").text, "hello world");
  EXPECT_EQ(data<StringData>(root, "Name").maxlen, 10);
  EXPECT_EQ(data<StringData>(root, "Long").maxlen, 127);  // the text and its zero fit the record
  const std::uint16_t* wide = data<UStringData>(root, "Wide").text;
  EXPECT_EQ(std::vector<int>(wide, wide + 4), (std::vector<int>{'a', 0x0410, 0xE0E1, 0}));
  auto& key = data<HexData>(root, "Key");
  EXPECT_EQ(std::vector<int>(key.bytes, key.bytes + 3), (std::vector<int>{0x0A, 0x1B, 0}));
  // ml=200 on a hex item gives a count of 128, and byte(200) does the same below.
  EXPECT_EQ(key.count, 128);
  EXPECT_STREQ(data<SelectFileData>(root, "File").path, "0:\\a b.txt");
  EXPECT_STREQ(data<SelectFileData>(root, "File").mask, "*.mp3");
  EXPECT_EQ(data<SelectFileData>(root, "File").maxlen, 40);
  EXPECT_STREQ(data<SelectDirData>(root, "Dir").path, "4:\\Music");

  EXPECT_EQ(data<ByteArrayData>(root, "Big").count, 128);
  auto& table = data<ByteArrayData>(root, "Table");
  EXPECT_EQ(table.count, 6);
  // "300" is capped at 127 and unlisted entries are 0. The range does not clamp 1 and 2 below its
  // min of 3.
  EXPECT_EQ(std::vector<int>(table.bytes, table.bytes + 6), (std::vector<int>{1, 2, 127, 0, 0, 0}));
  EXPECT_EQ(table.min, 3);
  EXPECT_EQ(table.max, 200);
  auto& ints = data<IntArrayData>(root, "Ints");
  // -1 gives 0 because the list takes no sign; max defaults to 127.
  EXPECT_EQ(std::vector<int>(ints.numbers, ints.numbers + 3), (std::vector<int>{0, 70000, 0}));
  EXPECT_EQ(ints.max, 127);
}

TEST_F(Description, LengthsBeyondAWordAreNone) {
  // 4294967291 wraps to -5: a settings image laid out with it would copy a negative count of bytes.
  PatchConfig* p = read("{p=T}{1 h Key ml=4294967291}{2 u Wide maxlen=4294967291}{40 s Name ml=4294967291}");
  EXPECT_EQ(data<HexData>(p->root, "Key").count, 0);
  EXPECT_EQ(data<UStringData>(p->root, "Wide").maxlen, 0);
  EXPECT_EQ(data<StringData>(p->root, "Name").maxlen, 0);
  fillItemDataToBuf(p->root.items);
  initPatchItem(p->root.items);
  EXPECT_EQ(getPtcSize(p->root.items), 56);
}

TEST_F(Description, KindIsDecidedByTheFirstOccurrenceOfItsKeyword) {
  const struct {
    const char* block;
    int kind;  // -1: ignored
  } cases[] = {
      {"{5 s Has b inside}", ITEM_STRING},
      {"{5 byte Has b inside}", -1},  // " b " occurs first in the label, so byte does not apply
      {"{5 b  Two spaces}", ITEM_BYTE},
      {"{5\tb Tab}", -1},  // the white space before the keyword must end with a space
      {"{5 CB Upper}", ITEM_CHECKBOX},
      {"{5 nothing Here}", -1},
      {"{cb Nothing}", -1},
      {"{}", -1},
      {"{0x10 int Value}", ITEM_INT},
      {"{0x10 i(2) Pair}", ITEM_INT_ARRAY},
  };
  // Each block is read as the only item after a header; -1 expects no item at all.
  for (const auto& c : cases) {
    PatchConfig* p = read(std::string("{p=T}") + c.block);
    if (c.kind < 0)
      EXPECT_EQ(p->root.items, nullptr) << c.block;
    else
      ASSERT_TRUE(p->root.items && p->root.items->kind == c.kind) << c.block;
    freeCatalogue();
  }
}

TEST_F(Description, ChoiceListsAndOptions) {
  PatchConfig* p = read(
      "{p=T}{c=modes Off=0 `Very slow`=1 Fast=0x10}{choice speeds A=1 B=2}{ c=notalist A=1}{c spaced A = 1}"
      "{c=spaced2 A = 1}{c other Sync=1}"
      "{0x20 o Mode Off=0 On=1}{0x21 o Mode2 Off=0 On = 1 v=1}{0x22 o Linked c=mod v=0x10}{0x23 o None c=nolist}"
      "{0x24 o Broken L`o`w\r\n= 0}");
  // Choice lists are items of the root level; four of the blocks become lists.
  std::vector<ChoiceList*> lists;
  for (PatchItem* i = p->root.items; i; i = i->next)
    if (i->kind == ITEM_CHOICE_LIST) lists.push_back(static_cast<ChoiceList*>(i->data));
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_STREQ(lists[0]->name, "modes");
  EXPECT_EQ(choices(lists[0]->items),
            (std::vector<std::pair<std::string, int>>{{"Off", 0}, {"Very slow", 1}, {"Fast", 16}}));
  EXPECT_STREQ(lists[1]->name, "speeds");
  EXPECT_EQ(choices(lists[1]->items).size(), 2u);
  // The "=" must follow a label directly in a definition; the label keeps the blank before it.
  for (ChoiceList* spaced : {lists[2], lists[3]})
    EXPECT_EQ(choices(spaced->items), (std::vector<std::pair<std::string, int>>{{"A ", 0}})) << spaced->name;
  EXPECT_STREQ(lists[3]->name, "spaced2");

  auto& mode = data<OptionData>(p->root, "Mode");
  EXPECT_EQ(choices(mode.items), (std::vector<std::pair<std::string, int>>{{"Off", 0}, {"On", 1}}));
  // With no v= the option's value is 0.
  EXPECT_EQ(mode.value, 0);
  auto& mode2 = data<OptionData>(p->root, "Mode2");
  // "On = 1" makes the label "On " with value 1, and the "v" of "v=1" becomes a third choice, yet
  // v=1 still sets the value.
  EXPECT_EQ(choices(mode2.items), (std::vector<std::pair<std::string, int>>{{"Off", 0}, {"On ", 1}, {"v", 1}}));
  EXPECT_EQ(mode2.value, 1);
  // A choice label loses its backquotes only, not its blanks or line breaks.
  EXPECT_EQ(choices(data<OptionData>(p->root, "Broken").items),
            (std::vector<std::pair<std::string, int>>{{"Low\r\n", 0}}));
  auto& linked = data<OptionData>(p->root, "Linked");
  EXPECT_EQ(choices(linked.items).size(), 3u);
  EXPECT_NE(linked.items, lists[0]->items);  // its own copies
  // v=0x10 gives 16, the value of Fast in the linked list.
  EXPECT_EQ(linked.value, 16);
  // c= naming no list leaves the option with no choices.
  EXPECT_EQ(data<OptionData>(p->root, "None").items, nullptr);
}

TEST_F(Description, TemplatesSubmenusOffsetsAndTextLines) {
  PatchConfig* p = read(
      "{p=T}Hint, more text\n{of +0x10}{tp Pair}{1 b A}{sm Inner}{2 cb C}{endsm}{endtp}"
      "{0x100 usetp pa}{0x200 usetp Pair}{0x300 usetp Missing}"
      "{of 0}{sm=Outer}{1 b X}{sm=`My sub`}{2 b Y}{endsm}\tTabbed{3 b Z}{endsubmenu}, Line two  {4 b W}"
      "{endtemplate}{5 b Last} trailing text");
  // Each use inserts copies of the template's items, and "pa" uses Pair too. The use of Missing
  // adds nothing. Text between blocks at the root becomes unnamed text lines, but the trailing
  // text adds none.
  EXPECT_EQ(labels(p->root),
            (std::vector<std::string>{"", "Pair", "A", "Inner", "A", "Inner", "Outer", "", "W", "Last"}));
  PatchItem* line = p->root.items;
  EXPECT_EQ(line->kind, ITEM_TEXT_LINE);
  EXPECT_STREQ(static_cast<TextLineData*>(line->data)->text, "Hint, more text");

  PatchItem* first = item(p->root, "A");
  PatchItem* second = first->next->next;
  EXPECT_EQ(first->bpos, 0x100 + 0x10 + 0x11);  // use + offset at the use + item (with the template's offset)
  EXPECT_EQ(second->bpos, 0x200 + 0x10 + 0x11);
  static_cast<ByteData*>(first->data)->value = 9;
  EXPECT_EQ(static_cast<ByteData*>(second->data)->value, 0);  // independent copies
  auto& inner = *static_cast<ItemLevel*>(first->next->data);
  EXPECT_STREQ(inner.name, "Inner");
  ASSERT_TRUE(inner.items);
  // The submenu in the template gets the same offsets: 0x100 + 0x10 + (2 + 0x10).
  EXPECT_EQ(inner.items->bpos, 0x100 + 0x10 + 0x12);

  auto& outer = data<ItemLevel>(p->root, "Outer");
  EXPECT_EQ(labels(outer), (std::vector<std::string>{"X", "My sub", "Z"}));
  auto& nested = data<ItemLevel>(outer, "My sub");
  EXPECT_EQ(labels(nested), (std::vector<std::string>{"Y"}));
  // The eighth root item is the text line from ", Line two  ", without its comma and trailing
  // blanks.
  EXPECT_STREQ(static_cast<TextLineData*>(p->root.items->next->next->next->next->next->next->next->data)->text,
               "Line two");
}

// At the top level "sm" as the first token is tested before "submenu" anywhere; inside a submenu or template the
// other way round.
TEST_F(Description, SubmenuKeywordOrderDependsOnTheLevel) {
  PatchConfig* p = read("{p=T}{sm Submenu top}{1 b A}{endsm}{sm=Outer}{sm Submenu settings}{2 b B}{endsm}{endsm}"
                        "{tp Tpl}{sm Submenu inner}{3 b C}{endsm}{endtp}");
  // At the top level the submenu is named "Submenu"; inside Outer and Tpl the same text gives the
  // word after it.
  EXPECT_EQ(labels(p->root), (std::vector<std::string>{"Submenu", "Outer", "Tpl"}));
  for (const char* outer : {"Outer", "Tpl"}) {
    const ItemLevel& level = data<ItemLevel>(p->root, outer);
    ASSERT_NE(level.items, nullptr) << outer;
    EXPECT_EQ(level.items->kind, ITEM_SUBMENU) << outer;
  }
  EXPECT_STREQ(data<ItemLevel>(p->root, "Outer").items->name, "settings");
  EXPECT_STREQ(data<ItemLevel>(p->root, "Tpl").items->name, "inner");
}

TEST_F(Description, UnterminatedSubmenuTakesTheRestOfTheFile) {
  // The second header falls inside the open submenu, so it adds no patch and Y joins Open.
  read("{p=B id=1}{sm Open}{1 b X}{p=A id=2}{2 b Y}");
  EXPECT_EQ(patch_n, 1);
  EXPECT_EQ(labels(data<ItemLevel>(ptcfgtop->root, "Open")), (std::vector<std::string>{"X", "Y"}));
}

// 5000 nested submenus and a chain of templates that doubles 29 times. The reader must return and
// keep the item after the nesting.
TEST_F(Description, DeepNestingAndMultiplyingTemplatesStayBounded) {
  std::string text = "{p=T}";
  for (int i = 0; i < 5000; ++i) text += "{sm S}";
  text += "{1 b Deep}";
  for (int i = 0; i < 5000; ++i) text += "{endsm}";
  text += "{2 b After}{tp t0}{1 b X}{2 b Y}{endtp}";
  // Each template uses the previous one twice: 2^30 items if nothing stopped it.
  for (int i = 1; i < 30; ++i)
    text += "{tp t" + std::to_string(i) + "}{0 usetp t" + std::to_string(i - 1) + "}{0 usetp t" +
            std::to_string(i - 1) + "}{endtp}";
  text += "{0 usetp t29}";
  PatchConfig* p = read(text);
  EXPECT_TRUE(item(p->root, "After"));
}

TEST_F(Description, LongDescriptionsAreReadWhole) {
  std::string text = "{p=First id=1}";
  while (text.size() < 60000) text += "{1 b Filler v=1}\n";
  text += "{p=Last id=2}{1 b End}";
  read(text);
  ASSERT_EQ(patch_n, 2);
  EXPECT_STREQ(ptcfgtop->next->info->name, "Last");
  EXPECT_TRUE(item(ptcfgtop->next->root, "End"));
}

TEST_F(Description, MissingOrEmptyDescriptionLoadsNothing) {
  // With no description file and with an empty one, both readers return 0 and the catalogue stays
  // empty.
  EXPECT_EQ(readConfig(0), 0);
  describe("");
  EXPECT_EQ(readConfig(0), 0);
  EXPECT_EQ(getAllPatchData(), 0);
  EXPECT_EQ(ptcfgtop, nullptr);
}

}  // namespace
}  // namespace tarvel::testing

namespace tarvel::testing {
namespace {

// Marks each item's kind in seen, going into submenus and templates, whose data is an ItemLevel.
void collectKinds(const ItemLevel& level, std::vector<bool>& seen) {
  for (PatchItem* i = level.items; i; i = i->next) {
    seen[static_cast<std::size_t>(i->kind)] = true;
    if (i->kind == ITEM_SUBMENU || i->kind == ITEM_TEMPLATE) collectKinds(*static_cast<ItemLevel*>(i->data), seen);
  }
}

// The demo description on the test disk must hold five patches and at least one item of each kind
// below kItemKinds.
TEST_F(Description, DemoDescriptionUsesEveryKind) {
  std::ifstream in(std::string(DEMO_DISK0) + "/Misc/Patches/ptc/configs.txt", std::ios::binary);
  read(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  EXPECT_EQ(patch_n, 5);
  std::vector<bool> seen(kItemKinds, false);
  for (PatchConfig* p = ptcfgtop; p; p = p->next) collectKinds(p->root, seen);
  for (int kind = 0; kind < kItemKinds; ++kind) EXPECT_TRUE(seen[static_cast<std::size_t>(kind)]) << "kind " << kind;
}

}  // namespace
}  // namespace tarvel::testing
