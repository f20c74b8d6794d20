/*
 * Tests the launcher's search for melodies on two disk folders, which it reports as phone paths
 * with a drive digit and backslashes. It also tests the list of images to launch, where the
 * ringtone player appears once per melody, with that melody as its argument.
 */
#include "phonesim/window/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace phonesim::window {
namespace {

namespace fs = std::filesystem;

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/window-launcher-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* file : {"elf/Tamsel.elf", "elf/Tolvane.elf", "elf/Kestrin.elf", "elf/notes.txt", "d0/a.mp3",
                             "d4/Sounds/Ring One.MP3", "d4/Sounds/b.mp3", "d4/Sounds/c.wav", "outside/x.mp3"}) {
      fs::create_directories(fs::path(root_ + "/" + file).parent_path());
      std::ofstream(root_ + "/" + file) << "x";
    }
    // A link out of the disk is not the disk's.
    fs::create_directory_symlink(root_ + "/outside", root_ + "/d4/link");
    fs::create_symlink(root_ + "/outside/x.mp3", root_ + "/d4/y.mp3");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(LauncherTest, FindsTheMelodiesOnBothDisksAsPhonePaths) {
  // Only .mp3 files in any letter case count, subfolders included; the links pointing outside the
  // disk are skipped, and a missing folder yields nothing.
  const auto found = find_melodies({{'0', root_ + "/d0"}, {'4', root_ + "/d4"}});
  EXPECT_EQ(found, (std::vector<std::string>{"0:\\a.mp3", "4:\\Sounds\\Ring One.MP3", "4:\\Sounds\\b.mp3"}));
  EXPECT_TRUE(find_melodies({{'4', root_ + "/missing"}}).empty());
}

TEST_F(LauncherTest, TheRingtonePlayerComesOncePerMelodyAndPlaysItWithoutACall) {
  const auto entries = launch_entries(root_ + "/elf", {"0:\\a.mp3", "4:\\b.mp3"});
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label(), "Kestrin");
  EXPECT_FALSE(entries[0].argument());
  EXPECT_EQ(entries[1].label(), "Tamsel");
  EXPECT_EQ(entries[2].name, "Tolvane");
  // The argument is the melody's path followed by G, while the other images get none.
  EXPECT_EQ(entries[2].argument(), "0:\\a.mp3G");
  EXPECT_EQ(entries[3].melody, "4:\\b.mp3");
  // Without melodies it has nothing to play, and is not offered.
  EXPECT_EQ(launch_entries(root_ + "/elf", {}).size(), 2u);
  EXPECT_TRUE(launch_entries(root_ + "/missing", {"0:\\a.mp3"}).empty());
}

}  // namespace
}  // namespace phonesim::window
