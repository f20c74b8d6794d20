// The settings file is judged by its size alone: what is accepted, what is rewritten, and where.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/resident.h"
#include "frame/services.h"
#include "frame/settings_block.h"
#include "phonesim/testing/test_phone.h"

namespace {

// InitConfig tries the card path first and turns to the internal path only when the card's file
// can be neither read nor written.
constexpr char kCard[] = "4:\\ZBin\\etc\\Probe.bcfg";
constexpr char kInternal[] = "0:\\ZBin\\etc\\Probe.bcfg";

// Eight bytes: a file of exactly this size is copied over the block whatever bytes it holds.
struct Block {
  char bytes[8];
};

class SettingsFile : public ::testing::Test {
 protected:
  // The block holds the defaults that are written out when a file is refused, and it also receives
  // the bytes of a file that is accepted.
  cfg::Store store(bool exact_length) { return {&block, sizeof block, kCard, kInternal, exact_length, fw::kModeRead}; }
  std::string block_text() const { return std::string(block.bytes, sizeof block.bytes); }
  void SetUp() override {
    std::memcpy(block.bytes, "DEFAULTS", 8);
    cfg::successed_config_filename = "";
  }
  phonesim::testing::TestPhone phone;
  Block block;
};

struct Case {
  const char* name;
  std::string file;      // on the card; "<none>" for no file
  bool exact_length;
  std::string block_after;
  std::string file_after;
};

TEST_F(SettingsFile, CardFileIsJudgedBySizeAlone) {
  // Without exact_length, a longer file gives its first eight bytes and is left as it is. A short
  // file, an empty file or a too-long file under exact_length is replaced by the block's values,
  // and that rewrite counts as success. "missing" comes first, before any case has put a file on
  // the card.
  const Case cases[] = {
      {"missing", "<none>", false, "DEFAULTS", "DEFAULTS"},
      {"exact", "12345678", false, "12345678", "12345678"},
      {"exact, strict", "12345678", true, "12345678", "12345678"},
      {"one byte long", "123456789", false, "12345678", "123456789"},
      {"one byte long, strict", "123456789", true, "DEFAULTS", "DEFAULTS"},
      {"one byte short", "1234567", false, "DEFAULTS", "DEFAULTS"},
      {"empty", "", true, "DEFAULTS", "DEFAULTS"},
      {"other layout, same size", std::string("\x01\x00\xFF\x7F\x00\x00\x00\x00", 8), true,
       std::string("\x01\x00\xFF\x7F\x00\x00\x00\x00", 8), std::string("\x01\x00\xFF\x7F\x00\x00\x00\x00", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass restores the defaults and the empty last path. A card file from an earlier case is
    // overwritten by this case's put.
    SetUp();
    if (c.file != "<none>") phone.put(kCard, c.file);
    EXPECT_EQ(cfg::InitConfig(store(c.exact_length)), 0);
    EXPECT_EQ(block_text(), c.block_after);
    EXPECT_EQ(phone.get(kCard), c.file_after);
    EXPECT_STREQ(cfg::successed_config_filename, kCard);
    EXPECT_FALSE(phone.exists(kInternal)) << "the internal disk is never touched while the card serves";
  }
}

TEST_F(SettingsFile, ReloadRewritesARejectedFileWithTheValuesInUse) {
  // The second load refuses the five-byte file, so the first load's values, not the compiled
  // defaults, stay in the block and are written back.
  phone.put(kCard, "12345678");
  cfg::InitConfig(store(true));
  phone.put(kCard, "short");
  cfg::InitConfig(store(true));
  EXPECT_EQ(block_text(), "12345678");
  EXPECT_EQ(phone.get(kCard), "12345678");
}

TEST_F(SettingsFile, WithoutACardTheInternalDiskServes) {
  // With no card, the card path fails to open and to create, so load returns -1 and the internal
  // path is tried.
  phone.phone().disks.set_card(false);
  phone.put(kInternal, "INTERNAL");
  EXPECT_EQ(cfg::InitConfig(store(true)), 0);
  EXPECT_EQ(block_text(), "INTERNAL");
  EXPECT_STREQ(cfg::successed_config_filename, kInternal);
}

TEST_F(SettingsFile, AFullCardFallsBackToTheInternalDisk) {
  // The card's write comes up short after four bytes, so put differs from size, the card counts as
  // failed, and the internal disk gets the full block.
  phone.phone().disks.fail_write(1);
  EXPECT_EQ(cfg::InitConfig(store(true)), 0);
  EXPECT_EQ(phone.get(kCard), "DEFA") << "the partial file stays";
  EXPECT_EQ(phone.get(kInternal), "DEFAULTS");
  EXPECT_STREQ(cfg::successed_config_filename, kInternal);
}

TEST_F(SettingsFile, NoMemoryChangesNothing) {
  phone.put(kCard, "12345678");
  // The scratch allocation fails, so load returns kNoMemory before opening anything, and
  // LoadConfigData turns that into -1.
  phone.phone().heap.fail_at(1);
  EXPECT_EQ(cfg::LoadConfigData(store(true), kCard), -1);
  EXPECT_EQ(block_text(), "DEFAULTS");
  EXPECT_STREQ(cfg::successed_config_filename, "");

  // Nor does the internal disk get a file in place of the card's, which only could not be read.
  phone.phone().heap.fail_at(1);
  // InitConfig returns on kNoMemory rather than falling back.
  EXPECT_EQ(cfg::InitConfig(store(true)), -1);
  EXPECT_FALSE(phone.exists(kInternal));
  EXPECT_EQ(phone.get(kCard), "12345678");
  EXPECT_STREQ(cfg::successed_config_filename, "");
}

TEST(StrcmpNocase, FoldsOnlyLatinSmallLetters) {
  EXPECT_EQ(frame::strcmp_nocase("4:\\ZBin\\etc\\Kestrin.bcfg", "4:\\zbin\\ETC\\kestrin.BCFG"), 0);
  // Cyrillic "а" (0xE0) and "А" (0xC0) in code page 1251 differ.
  EXPECT_NE(frame::strcmp_nocase("\xE0", "\xC0"), 0);
  // A shorter text that is a prefix of the other sorts first.
  EXPECT_LT(frame::strcmp_nocase("ab", "abc"), 0);
  EXPECT_EQ(frame::strcmp_nocase("", ""), 0);
}

}  // namespace
