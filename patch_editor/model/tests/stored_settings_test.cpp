// Settings files: description + settings -> catalogue -> settings, byte for byte.
#include <cstdio>
#include <string>
#include <vector>

#include "patch_editor/model/model_services.h"
#include "patch_editor/model/tests/model_fixture.h"

namespace tarvel::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every stored kind once, side by side, and one item inside a submenu.
const char* const kEveryKind =
    "{p=All id=ALL1}"
    "{1 cb A}{1.3 cb B v=1}{1.7 cb C v=1}{2 xy2 Pos x=10 y=300}{6 b Byte v=-5}{7 i Num v=-2}"
    "{11 o Opt Off=0 On=1 v=1}{12 co Col v=0x11223344}{16 a Addr v=0x8000}{20 s Str v=abc ml=10}"
    "{31 u Wide v=Hi ml=4}{41 h Hex v=A1B2 ml=2}{43 sf File v=0:\\f.txt ml=20}{63 sd Dir v=4:\\d ml=10}"
    "{73 ms Time v=1000}{77 byte(3) Arr v=1,2,3}{80 sl Sl v=9}{81 int(2) Ints v=5,6}{89 xy Dot x=3 y=4}"
    "{91 const K v=0x1234 size=2}{sm Sub}{93 b InSub v=7}{endsm}";

// The file the defaults of kEveryKind give, written out by hand.
Bytes everyKindDefaults() {
  Bytes b(94, 0);
  b[0] = 0x7F;
  b[1] = 0x88;
  b[2] = 10, b[4] = 300 & 0xFF, b[5] = 300 >> 8;
  b[6] = 0xFB;
  b[7] = 0xFE, b[8] = b[9] = b[10] = 0xFF;
  b[11] = 1;
  b[12] = 0x44, b[13] = 0x33, b[14] = 0x22, b[15] = 0x11;
  b[16] = 0x00, b[17] = 0x80;
  b[20] = 'a', b[21] = 'b', b[22] = 'c';
  b[31] = 'H', b[33] = 'i';
  b[41] = 0xA1, b[42] = 0xB2;
  const std::string file = "0:\\f.txt", dir = "4:\\d";
  std::copy(file.begin(), file.end(), b.begin() + 43);
  std::copy(dir.begin(), dir.end(), b.begin() + 63);
  b[73] = 1000 & 0xFF, b[74] = 1000 >> 8;
  b[77] = 1, b[78] = 2, b[79] = 3;
  b[80] = 9;
  b[81] = 5, b[85] = 6;
  b[89] = 3, b[90] = 4;
  b[91] = 0x34, b[92] = 0x12;
  b[93] = 7;
  return b;
}

class StoredSettings : public ModelTest {
 protected:
  // Reads the description and every settings file as the editor's start does.
  PatchConfig* load(const std::string& description) {
    describe(description);
    EXPECT_EQ(getAllPatchData(), 1);
    return ptcfgtop;
  }
  Bytes file(const std::string& name) { return bytes(phone.get(settingsFile(name))); }
  void putFile(const std::string& name, const Bytes& b) { phone.put(settingsFile(name), text(b)); }
};

TEST_F(StoredSettings, EveryKindIsWrittenAtItsPositionAndReadBackUnchanged) {
  PatchConfig* p = load(kEveryKind);
  EXPECT_EQ(p->onOff, 0x7F);  // no file yet: the description's defaults
  EXPECT_EQ(savePatchConfig(p), 1);
  const Bytes written = file("0000ALL1.ptc");
  EXPECT_EQ(written, everyKindDefaults());

  // Read back into a fresh catalogue and written in full again: the same bytes.
  freeCatalogue();
  p = load(kEveryKind);
  p->changed = 1;
  EXPECT_EQ(savePatchConfig(p), 1);
  EXPECT_EQ(file("0000ALL1.ptc"), written);
}

TEST_F(StoredSettings, EditsOfEachKindGiveTheirBytes) {
  // A settings file written elsewhere: every value differs from the description's.
  Bytes stored(94, 0);
  stored[0] = 0x83;
  stored[1] = 0x01;
  stored[2] = 200, stored[3] = 0x80, stored[4] = 0xFE, stored[5] = 0xFF;
  stored[6] = 0x81;
  stored[7] = 0x78, stored[8] = 0x56, stored[9] = 0x34, stored[10] = 0x12;
  stored[11] = 0;
  stored[20] = 'x';
  stored[89] = 0xFF, stored[90] = 0xFF;
  stored[91] = 0xCD, stored[92] = 0xAB;
  putFile("0000ALL1.ptc", stored);
  PatchConfig* p = load(kEveryKind);
  ItemLevel& root = p->root;
  EXPECT_EQ(p->onOff, 0x83);
  EXPECT_EQ(data<CheckBoxData>(root, "A").value, 1);
  EXPECT_EQ(data<CheckBoxData>(root, "B").value, 0);
  auto& pos = data<XyData>(root, "Pos");
  EXPECT_EQ(pos.x, 200);
  EXPECT_EQ(pos.off, 1);
  EXPECT_EQ(static_cast<std::int16_t>(pos.y), -2);
  EXPECT_EQ(data<ByteData>(root, "Byte").value, 0x81);
  EXPECT_EQ(data<IntData>(root, "Num").value, 0x12345678);
  EXPECT_STREQ(data<StringData>(root, "Str").text, "x");
  auto& dot = data<XyData>(root, "Dot");
  EXPECT_EQ(dot.off, 1);
  EXPECT_EQ(dot.x, 66);
  EXPECT_EQ(dot.y, 88);
  EXPECT_EQ(data<ConstData>(root, "K").value, 0xABCDu);  // the stored bytes replace the description's

  // Edit every kind, then write the whole file; the values not edited keep what the file held.
  data<CheckBoxData>(root, "C").value = 0;
  pos.off = 0;
  pos.x = 0x1FF;  // only the low byte is stored
  data<OptionData>(root, "Opt").value = 1;
  std::strcpy(data<StringData>(root, "Str").text, "0123456789ABC");  // cut to its 10 characters and zero
  data<UStringData>(root, "Wide").text[0] = 0x0410;
  data<HexData>(root, "Hex").bytes[1] = 0x77;
  std::strcpy(data<SelectDirData>(root, "Dir").path, "0:\\toolongpath");  // 9 characters and zero
  data<ByteArrayData>(root, "Arr").bytes[2] = 0x40;
  data<IntArrayData>(root, "Ints").numbers[1] = -1;
  dot.off = 0;
  data<ConstData>(root, "K").value = 0x55667788;
  data<ByteData>(data<ItemLevel>(root, "Sub"), "InSub").value = 0x42;
  p->changed = 1;
  EXPECT_EQ(savePatchConfig(p), 1);

  Bytes expected = stored;
  expected[1] = 0x01;  // A on, B off, C now off
  expected[2] = 0xFF, expected[3] = 0;
  expected[11] = 1;
  const std::string cut = "0123456789";
  std::copy(cut.begin(), cut.end(), expected.begin() + 20);
  expected[30] = 0;
  expected[31] = 0x10, expected[32] = 0x04;
  expected[42] = 0x77;
  const std::string dir = "0:\\toolon";
  std::copy(dir.begin(), dir.end(), expected.begin() + 63);
  expected[63 + 9] = 0;
  expected[77] = 0, expected[78] = 0, expected[79] = 0x40;  // the array was read from the file's zeros
  expected[80] = 0;
  expected[81] = 0, expected[85] = expected[86] = expected[87] = expected[88] = 0xFF;
  expected[89] = 66, expected[90] = 88;
  expected[91] = 0x88, expected[92] = 0x77;
  expected[93] = 0x42;
  const Bytes got = file("0000ALL1.ptc");
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(int(got[i]), int(expected[i])) << "byte " << i;
}

// A text of the default length has a 16-byte slot: 16 characters fill it without a zero, fewer end with one, more
// are cut at the slot.
TEST_F(StoredSettings, TextOfTheDefaultLengthFillsItsSlot) {
  const struct {
    const char* value;
    std::string stored;
  } cases[] = {
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"abc", std::string("abc\0", 4) + std::string(12, '\0')},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
  };
  for (const auto& c : cases) {
    load(std::string("{p=T id=text}{1 s Name v=") + c.value + "}{17 b After v=5}");
    ptcfgtop->changed = 1;
    EXPECT_EQ(savePatchConfig(ptcfgtop), 1);
    const Bytes b = file("0000text.ptc");
    ASSERT_EQ(b.size(), 18u) << c.value;
    EXPECT_EQ(text(Bytes(b.begin() + 1, b.begin() + 17)), c.stored) << c.value;
    EXPECT_EQ(b[17], 5) << c.value;

    // Read back and saved again: the text stays whole.
    freeCatalogue();
    load("{p=T id=text}{1 s Name}{17 b After}");
    EXPECT_EQ(std::string(data<StringData>(ptcfgtop->root, "Name").text), c.stored.c_str()) << c.value;
    ptcfgtop->changed = 1;
    EXPECT_EQ(savePatchConfig(ptcfgtop), 1);
    EXPECT_EQ(file("0000text.ptc"), b) << c.value;
    freeCatalogue();
    std::remove(phone.host(settingsFile("0000text.ptc")).c_str());
  }
}

TEST_F(StoredSettings, OnOffByteAlone) {
  const struct {
    const char* header;
    std::uint8_t onOff;
    std::uint8_t written;
  } cases[] = {
      {"{p=P id=12345678}", 0xA5, 0xA5},
      {"{p=P id=12345678 pf=n}", 0x80, 0xFF},
      {"{p=P id=12345678 profile=n}", 0x7F, 0x00},
  };
  for (const auto& c : cases) {
    putFile("12345678.ptc", {0x11, 0x22, 0x33, 0x44});
    PatchConfig* p = load(std::string(c.header) + "{1 b X v=9}");
    EXPECT_EQ(data<ByteData>(p->root, "X").value, 0x22);
    p->onOff = c.onOff;
    data<ByteData>(p->root, "X").value = 0x99;  // not changed: never written
    EXPECT_EQ(savePatchConfig(p), 1);
    EXPECT_EQ(file("12345678.ptc"), (Bytes{c.written, 0x22, 0x33, 0x44})) << c.header;
    freeCatalogue();
  }
}

TEST_F(StoredSettings, FileSizeAndShortFiles) {
  // mem= sets the size whether the items end earlier or later.
  PatchConfig* p = load("{p=P id=a mem=100}{1 b X}{p=Q id=b mem=3}{8 i Y v=1}{p=R id=c mem=99999}{p=S id=d}");
  for (PatchConfig* q = ptcfgtop; q; q = q->next) savePatchConfig(q);
  EXPECT_EQ(file("0000000a.ptc").size(), 100u);
  EXPECT_EQ(file("0000000b.ptc").size(), 3u);
  EXPECT_EQ(file("0000000c.ptc").size(), 2048u);  // the image holds 2048 bytes
  EXPECT_EQ(file("0000000d.ptc"), (Bytes{0x7F}));  // no stored item: the on/off byte alone

  // A file of 3 bytes for items at 1 and 8: the item at 8 reads 0.
  freeCatalogue();
  putFile("0000000b.ptc", {0x01, 0x05, 0x06});
  load("{p=Q id=b}{1 b X v=3}{8 i Y v=1}");
  p = ptcfgtop;
  EXPECT_EQ(data<ByteData>(p->root, "X").value, 5);
  EXPECT_EQ(data<IntData>(p->root, "Y").value, 0);
  EXPECT_EQ(ptcfilesize, 3);
}

TEST_F(StoredSettings, CheckBoxesShareTheirByte) {
  PatchConfig* p = load("{p=P id=cb}{5 cb Zero v=1}{5.3 cb Three}{5.7 cb Seven v=1}{6 b After}{5.3 cb Again v=1}");
  EXPECT_EQ(savePatchConfig(p), 1);
  EXPECT_EQ(file("000000cb.ptc"), (Bytes{0x7F, 0, 0, 0, 0, 0x81, 0}));
  EXPECT_EQ(getTheSameBPosCheckBox(p->root.items, 5, 3, 1), item(p->root, "Three"));
  EXPECT_EQ(getTheSameBPosCheckBox(p->root.items, 5, 3, 0), item(p->root, "Seven"));
  EXPECT_EQ(getTheSameBPosCheckBox(p->root.items, 6, 0, 1), nullptr);
  EXPECT_EQ(findNextBposItem(p->root.items, 5), item(p->root, "After"));
}

TEST_F(StoredSettings, NothingOutsideTheImage) {
  // Positions 0, beyond 2047 and beyond the 32-bit range are neither read nor written.
  putFile("0000edge.ptc", Bytes(2048, 0x5A));
  PatchConfig* p = load("{p=P id=edge}{0 b Zero v=1}{2047 i Tail v=7}{2046 b Last v=3}{0xFFFFFFFF b Wrap v=4}"
                        "{2040 s Str ml=500}");
  EXPECT_EQ(data<ByteData>(p->root, "Zero").value, 1);
  EXPECT_EQ(data<IntData>(p->root, "Tail").value, 7);
  EXPECT_EQ(data<ByteData>(p->root, "Last").value, 0x5A);
  EXPECT_EQ(data<StringData>(p->root, "Str").maxlen, 127);
  p->changed = 1;
  EXPECT_EQ(savePatchConfig(p), 1);
  const Bytes b = file("0000edge.ptc");
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(b[0], 0x5A);
  EXPECT_EQ(b[2046], 0x5A);
  EXPECT_EQ(b[2047], 0);  // the int at 2047 would reach beyond the image
}

TEST_F(StoredSettings, FailedWriteKeepsTheOldFile) {
  const Bytes old = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  putFile("0000fail.ptc", old);
  PatchConfig* p = load("{p=P id=fail}{1 b X}{2 b Y}");
  p->changed = 1;
  data<ByteData>(p->root, "X").value = 0x33;
  phone.phone().disks.fail_write(1);
  EXPECT_EQ(savePatchConfig(p), -1);
  EXPECT_EQ(file("0000fail.ptc"), old);
  EXPECT_FALSE(phone.exists(settingsFile("0000fail.new")));

  // Written again without a failure: the new bytes, and the old file's bytes beyond the new size stay.
  EXPECT_EQ(savePatchConfig(p), 1);
  EXPECT_EQ(file("0000fail.ptc"), (Bytes{0x01, 0x33, 0x03, 0x04, 0x05, 0x06}));
}

// The file system refuses to rename onto a name that exists; the writer removes the old file first, and a new file
// left beside a missing old one (the phone stopped between the two steps) is taken at the next start when it is
// whole.
TEST_F(StoredSettings, NewFileBesideAMissingOldOneIsTakenAtStart) {
  unsigned err = 0;
  putFile("a.ptc", {1});
  putFile("b.ptc", {2});
  EXPECT_EQ(fw::rename(settingsFile("a.ptc").c_str(), settingsFile("b.ptc").c_str(), &err), 0);
  EXPECT_EQ(file("a.ptc"), Bytes{1});
  EXPECT_EQ(file("b.ptc"), Bytes{2});

  const char* const kDescription = "{p=A id=left}{1 b X}{2 b Y}{p=B id=short}{1 b X}{2 b Y}{p=C id=both}{1 b X}";
  putFile("0000left.new", {0x80, 7, 8});
  putFile("0000short.new", {0x80, 7});  // cut short: not the whole file
  putFile("0000both.ptc", {0x80, 1});
  putFile("0000both.new", {0x80, 9});
  load(kDescription);
  EXPECT_EQ(file("0000left.ptc"), (Bytes{0x80, 7, 8}));
  EXPECT_FALSE(phone.exists(settingsFile("0000left.new")));
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "Y").value, 8);
  EXPECT_FALSE(phone.exists(settingsFile("0000short.ptc")));
  EXPECT_EQ(data<ByteData>(getPatchConfigItem(1)->root, "X").value, 0);
  EXPECT_EQ(data<ByteData>(getPatchConfigItem(2)->root, "X").value, 1);
  EXPECT_TRUE(phone.exists(settingsFile("0000both.new")));
}

// "Clear This Config" rebuilds the patch before its file goes: refused for memory, it keeps both.
TEST_F(StoredSettings, ClearThisWithoutMemoryKeepsFileAndValues) {
  putFile("0000keep.ptc", {0x80, 9});
  load("{p=A id=keep}{1 b X v=1}");
  failEachAllocation(deleteThis, [&](unsigned n, bool refused) {
    if (!refused) return;
    EXPECT_EQ(file("0000keep.ptc"), (Bytes{0x80, 9})) << n;
    EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 9) << n;
  });
  EXPECT_FALSE(phone.exists(settingsFile("0000keep.ptc")));
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 1);
}

TEST_F(StoredSettings, ClearThisClearUnusedAndClearAll) {
  putFile("0000used.ptc", {0x80, 9});
  putFile("12345678.ptc", {0x80, 9});
  putFile("unused01.ptc", {1});
  putFile("used.ptc", {1});  // the unpadded name of a short identifier is not the patch's file
  load("{p=A id=used}{1 b X v=1}{p=B id=12345678}{1 b Y v=2}");
  EXPECT_EQ(delUnusedConfig(), 2);
  EXPECT_TRUE(phone.exists(settingsFile("0000used.ptc")));
  EXPECT_TRUE(phone.exists(settingsFile("12345678.ptc")));
  EXPECT_FALSE(phone.exists(settingsFile("unused01.ptc")));
  EXPECT_FALSE(phone.exists(settingsFile("used.ptc")));
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 9);  // nothing reloaded

  PTCFG_CUR = 1;
  deleteThis();
  EXPECT_FALSE(phone.exists(settingsFile("12345678.ptc")));
  PatchConfig* b = getPatchConfigItem(1);
  EXPECT_EQ(b->onOff, 0x7F);
  EXPECT_EQ(data<ByteData>(b->root, "Y").value, 2);
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 9);

  deleteAllConfig();
  EXPECT_FALSE(phone.exists(settingsFile("0000used.ptc")));
  EXPECT_EQ(patch_n, 2);
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 1);

  // Without a description the catalogue cannot be rebuilt: the error is shown and the editor closes.
  phone.phone().log.set_quiet(false);
  std::remove(phone.host(kDescription).c_str());
  deleteAllConfig();
  EXPECT_EQ(ptcfgtop, nullptr);
  EXPECT_TRUE(phone.phone().log.match_pending(
      [](const std::string& line) { return line.find("popup 1 \"Reload Config Error!\"") != std::string::npos; }));
}

}  // namespace
}  // namespace tarvel::testing
