/*
 * Tests ImageWatch on a throwaway tree of image folders. A change is reported only once a later
 * call finds the file unchanged, and each change is reported once. A name counts only for the
 * folder listed first that holds it, and files other than .elf images are ignored.
 */
#include "phonesim/window/image_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace phonesim::window {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class ImageWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/window-watch-XXXXXX";
    // mkdtemp fills in the X's in place, which is why the pattern is a writable array rather than
    // a literal.
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ + "/elf");
    fs::create_directories(root_ + "/probes");
    write("elf/Kestrin.elf", "one");
    write("probes/Probe.elf", "one");
    write("probes/Kestrin.elf", "one");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& file, const std::string& bytes) { std::ofstream(root_ + "/" + file) << bytes; }
  // Written again with the same bytes: only its time differs, moved on in case the test is quicker than the clock.
  void touch(const std::string& file) {
    const fs::path path = root_ + "/" + file;
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
  }
  std::string root_;
};

TEST_F(ImageWatchTest, AChangeCountsOnceItHasSettled) {
  ImageWatch watch({root_ + "/elf", root_ + "/probes"});
  EXPECT_EQ(watch.settled_changes(), Names{}) << "what was there at the start is seen";
  write("elf/Kestrin.elf", "half");
  EXPECT_EQ(watch.settled_changes(), Names{}) << "the linker may still be writing";
  write("elf/Kestrin.elf", "halfway there");
  EXPECT_EQ(watch.settled_changes(), Names{});
  // The first call that finds the file as the call before it found it reports the change.
  EXPECT_EQ(watch.settled_changes(), Names{"Kestrin"});
  EXPECT_EQ(watch.settled_changes(), Names{}) << "reported once";
  touch("elf/Kestrin.elf");
  // This call sees the new time; the next one, finding it unchanged, reports it.
  watch.settled_changes();
  EXPECT_EQ(watch.settled_changes(), Names{"Kestrin"}) << "the same bytes written again";
}

TEST_F(ImageWatchTest, ReplacedAddedAndLaterFoldersCount) {
  ImageWatch watch({root_ + "/elf", root_ + "/probes"});
  touch("probes/Kestrin.elf");
  watch.settled_changes();
  EXPECT_EQ(watch.settled_changes(), Names{}) << "the second folder's Kestrin is not the one the loader takes";
  // Renamed over the old file, as some linkers and `cp --remove-destination` do: a file of its own.
  write("elf/Kestrin.new", "one");
  fs::rename(root_ + "/elf/Kestrin.new", root_ + "/elf/Kestrin.elf");
  write("elf/Fresh.elf", "new");
  touch("probes/Probe.elf");
  write("elf/notes.txt", "not an image");
  watch.settled_changes();
  // Names come without their extension and in name order, not in the order of the changes;
  // notes.txt is no image and is left out.
  EXPECT_EQ(watch.settled_changes(), (Names{"Fresh", "Kestrin", "Probe"}));
}

TEST_F(ImageWatchTest, ARemovedImageWrittenAgainCounts) {
  ImageWatch watch({root_ + "/elf"});
  fs::remove(root_ + "/elf/Kestrin.elf");
  // A removal alone is not reported; the image written back, even with its old bytes, is.
  EXPECT_EQ(watch.settled_changes(), Names{});
  write("elf/Kestrin.elf", "one");
  watch.settled_changes();
  EXPECT_EQ(watch.settled_changes(), Names{"Kestrin"});
}

}  // namespace
}  // namespace phonesim::window
