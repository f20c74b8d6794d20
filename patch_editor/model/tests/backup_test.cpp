// Backup and restore of the settings files.
#include <string>

#include "patch_editor/model/backup.h"
#include "patch_editor/model/tests/model_fixture.h"

namespace tarvel::testing {
namespace {

class Backup : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    describe("{p=A id=aaaaaaaa}{1 b X v=1}{p=B id=bbbbbbbb}{1 b Y v=2}");
    phone.put(settingsFile("aaaaaaaa.ptc"), std::string("\x80\x05", 2));
    phone.put(settingsFile("bbbbbbbb.ptc"), std::string("\x81\x06\x07", 3));
    phone.put(settingsFile("cccccccc.ptc"), std::string());  // an empty file is copied as an empty file
    phone.put(settingsFile("configs.bak"), "not a settings file");
    ASSERT_EQ(getAllPatchData(), 1);
  }
  std::string settings(const std::string& name) { return phone.get(settingsFile(name)); }
};

TEST_F(Backup, BackupClearRestoreGivesBackEveryFile) {
  char folder[128];
  defaultBackupFolder(folder, 2026, 3, 7);
  EXPECT_STREQ(folder, "0:\\Misc\\Patches\\ptc_20260307\\");
  const std::string a = settings("aaaaaaaa.ptc"), b = settings("bbbbbbbb.ptc");

  EXPECT_EQ(configBackUp(folder), 1);
  EXPECT_EQ(phone.get(std::string(folder) + "aaaaaaaa.ptc"), a);
  EXPECT_TRUE(phone.exists(std::string(folder) + "cccccccc.ptc"));
  EXPECT_FALSE(phone.exists(std::string(folder) + "configs.bak"));

  deleteAllConfig();
  EXPECT_FALSE(phone.exists(settingsFile("aaaaaaaa.ptc")));
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 1);

  EXPECT_EQ(configRestore(folder), 1);
  EXPECT_EQ(settings("aaaaaaaa.ptc"), a);
  EXPECT_EQ(settings("bbbbbbbb.ptc"), b);
  EXPECT_EQ(settings("cccccccc.ptc"), "");
  // The catalogue is rebuilt from the restored files.
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 5);
  EXPECT_EQ(ptcfgtop->next->onOff, 0x81);
}

TEST_F(Backup, FolderWithoutFinalBackslashAndDeepNewFolders) {
  EXPECT_EQ(configBackUp("0:\\Saved\\deep\\er"), 1);
  EXPECT_EQ(phone.get("0:\\Saved\\deep\\er\\bbbbbbbb.ptc"), settings("bbbbbbbb.ptc"));
  EXPECT_FALSE(phone.exists("0:\\Saved\\deep\\erbbbbbbbb.ptc"));
}

TEST_F(Backup, RestoreFromAFolderThatDoesNotExistChangesNothing) {
  data<ByteData>(ptcfgtop->root, "X").value = 77;  // an unsaved edit
  PatchConfig* before = ptcfgtop;
  EXPECT_EQ(configRestore("0:\\Nowhere\\"), 0);
  EXPECT_EQ(ptcfgtop, before);
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 77);

  // A folder without settings files copies nothing but still rebuilds: unsaved edits are lost.
  phone.put("0:\\Empty\\readme.txt", "x");
  EXPECT_EQ(configRestore("0:\\Empty"), 1);
  EXPECT_EQ(data<ByteData>(ptcfgtop->root, "X").value, 5);
}

TEST_F(Backup, FullDiskIsReportedAndLeavesNoHalfFiles) {
  phone.phone().log.set_quiet(false);
  phone.phone().disks.fail_all_writes(true);
  EXPECT_EQ(configBackUp("0:\\Full\\"), -1);
  phone.phone().disks.fail_all_writes(false);
  EXPECT_TRUE(phone.phone().log.match_pending(
      [](const std::string& line) { return line.find("popup 1 \"Backup failed!\"") != std::string::npos; }));
  EXPECT_FALSE(phone.exists("0:\\Full\\aaaaaaaa.ptc"));
  EXPECT_FALSE(phone.exists("0:\\Full\\aaaaaaaa.new"));

  // A restore whose copy fails keeps the editor's file whole.
  phone.put("0:\\Other\\aaaaaaaa.ptc", std::string("\x01\x02\x03\x04", 4));
  const std::string a = settings("aaaaaaaa.ptc");
  phone.phone().disks.fail_write(1);
  EXPECT_EQ(configRestore("0:\\Other\\"), -1);
  EXPECT_EQ(settings("aaaaaaaa.ptc"), a);
}

TEST_F(Backup, CopyOfOneFile) {
  EXPECT_EQ(fcopy("0:\\copy.ptc", settingsFile("bbbbbbbb.ptc").c_str()), 1);
  EXPECT_EQ(phone.get("0:\\copy.ptc"), settings("bbbbbbbb.ptc"));
  EXPECT_EQ(fcopy("0:\\copy.ptc", "0:\\missing.ptc"), 0);
  EXPECT_EQ(phone.get("0:\\copy.ptc"), settings("bbbbbbbb.ptc"));
  EXPECT_EQ(mkpath(std::string(200, 'x').c_str()), 0);

  // The attribute byte goes with the copy.
  std::filesystem::permissions(phone.host(settingsFile("aaaaaaaa.ptc")), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(fcopy("0:\\ro.ptc", settingsFile("aaaaaaaa.ptc").c_str()), 1);
  const auto perms = std::filesystem::status(phone.host("0:\\ro.ptc")).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

// Without memory for the copy buffer a backup or restore is refused before it changes anything; a restore whose
// catalogue cannot be read again closes the editor with the files as it copied them.
TEST_F(Backup, WithoutMemoryNothingIsHalfDone) {
  phone.phone().log.set_quiet(false);
  auto refused = [&] {
    return phone.phone().log.match_pending(
        [](const std::string& line) { return line.find("popup 1 \"Not enough memory!\"") != std::string::npos; });
  };
  auto& heap = phone.phone().heap;
  heap.fail_at(1);
  EXPECT_EQ(configBackUp("0:\\Mem\\"), -1);
  EXPECT_TRUE(refused());
  EXPECT_FALSE(phone.exists("0:\\Mem\\aaaaaaaa.ptc"));

  phone.put("0:\\Other\\aaaaaaaa.ptc", std::string("\x01\x02", 2));
  const std::string a = settings("aaaaaaaa.ptc");
  PatchConfig* before = ptcfgtop;
  heap.fail_at(1);
  EXPECT_EQ(configRestore("0:\\Other\\"), -1);
  EXPECT_TRUE(refused());
  EXPECT_EQ(settings("aaaaaaaa.ptc"), a);
  EXPECT_EQ(ptcfgtop, before);

  heap.fail_at(2);  // the description's text, after the copy buffer
  EXPECT_EQ(configRestore("0:\\Other\\"), 1);
  EXPECT_TRUE(refused());
  EXPECT_EQ(settings("aaaaaaaa.ptc"), std::string("\x01\x02", 2));
  EXPECT_EQ(ptcfgtop, nullptr);
}

}  // namespace
}  // namespace tarvel::testing
