// The emulator's own rules: phone paths to host paths, phone time, the code pages, and the firmware's memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "phonesim/arm/arm_processor.h"
#include "phonesim/core/codepages.h"
#include "phonesim/core/disks.h"
#include "phonesim/core/log.h"
#include "phonesim/core/scheduler.h"
#include "phonesim/testing/test_phone.h"
#include "frame/services.h"

namespace phonesim {
namespace {

class PhonePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/phonesim-paths-XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/d0/Misc/Patches");
    std::filesystem::create_directories(root + "/d4/Music");
    std::ofstream(root + "/d0/Misc/Patches/configs.txt") << "x";
    std::ofstream(root + "/d0/Misc/Мелодия.mp3") << "x";
    std::ofstream(root + "/outside.txt") << "secret";
    std::filesystem::create_symlink(root + "/outside.txt", root + "/d0/Misc/link.txt");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string root;
};

TEST_F(PhonePaths, MapOntoTheirDiskOrNowhere) {
  Disks disks(root + "/d0", root + "/d4");
  struct Case {
    const char* phone;
    const char* host;  // relative to root; nullptr: no such file
  } cases[] = {
      {"0:\\Misc\\Patches\\configs.txt", "/d0/Misc/Patches/configs.txt"},
      {"0:\\misc\\PATCHES\\Configs.TXT", "/d0/Misc/Patches/configs.txt"},  // the phone's disks ignore case
      {"0:\\Misc\\\xCC\xE5\xEB\xEE\xE4\xE8\xFF.mp3", "/d0/Misc/Мелодия.mp3"},  // a code page 1251 name
      {"4:\\Music", "/d4/Music"},
      {"0:\\", "/d0"},
      {"0:\\Misc\\..\\..\\outside.txt", nullptr},
      {"0:\\Misc\\link.txt", nullptr},  // a link could lead anywhere
      {"0:\\Misc\\missing.txt", nullptr},
      {"2:\\Misc", nullptr},  // no such disk
      {"0Misc", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    const auto host = disks.host_path(c.phone);
    if (c.host)
      EXPECT_EQ(host.value_or("<none>"), root + c.host);
    else
      EXPECT_FALSE(host.has_value()) << *host;
  }
  EXPECT_EQ(disks.host_path("0:\\Misc\\new.txt", false).value_or("<none>"), root + "/d0/Misc/new.txt");
  EXPECT_FALSE(disks.host_path("0:\\Nowhere\\new.txt", false)) << "only the last part may be new";
}

TEST_F(PhonePaths, ADisksRootIsNoEntryToChange) {
  Disks disks(root + "/d0", root + "/d4");
  for (const char* path : {"0:", "0:\\", "4:\\", "0:\\\\"}) EXPECT_FALSE(disks.entry_path(path, false)) << path;
  EXPECT_EQ(disks.entry_path("0:\\Misc").value_or("<none>"), root + "/d0/Misc");
}

TEST_F(PhonePaths, ThePhonesHandlesRunOutAndComeBack) {
  Disks disks(root + "/d0", root + "/d4");
  std::vector<int> handles;
  const char* path = "0:\\Misc\\Patches\\configs.txt";
  for (std::size_t i = 0; i < Disks::kMostOpenFiles; ++i) handles.push_back(disks.open(path, 0, nullptr));
  EXPECT_EQ(std::count(handles.begin(), handles.end(), -1), 0);
  EXPECT_EQ(disks.open(path, 0, nullptr), -1);
  std::optional<std::pair<std::string, long>> wrote;
  ASSERT_TRUE(disks.close(handles.back(), wrote));
  EXPECT_GT(disks.open(path, 0, nullptr), 0);
}

TEST_F(PhonePaths, ACardTakenOutFailsEveryAccessAndOpenFiles) {
  Disks disks(root + "/d0", root + "/d4");
  const int handle = disks.open("4:\\Music\\ring.mp3", 0x302, nullptr);
  ASSERT_GT(handle, 0);
  disks.set_card(false);
  EXPECT_FALSE(disks.host_path("4:\\Music"));
  EXPECT_EQ(disks.write(handle, "abc", 3), -1);
  EXPECT_EQ(disks.open("4:\\Music\\other.mp3", 0x302, nullptr), -1);
  disks.set_card(true);
  EXPECT_EQ(disks.write(handle, "abc", 3), 3);
}

TEST_F(PhonePaths, AFullDiskMovesHalfAWrite) {
  Disks disks(root + "/d0", std::nullopt);
  const int handle = disks.open("0:\\full.bin", 0x302, nullptr);
  disks.fail_write(2);
  EXPECT_EQ(disks.write(handle, "abcd", 4), 4);
  EXPECT_EQ(disks.write(handle, "abcd", 4), 2);
  EXPECT_EQ(disks.write(handle, "abcd", 4), 4);
  EXPECT_FALSE(disks.host_path("4:\\")) << "no card folder, no card";
}

// Nothing a text holds can end a log line early or print one of its own.
TEST(Log, EveryLineIsOneLineWhateverItsTextsHold) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"popup 1 \"one\n0 free Tamsel\"", "popup 1 \"one\\x0A0 free Tamsel\""},
      {"a\r\tb\x1B\x7F", "a\\x0D\\x09b\\x1B\\x7F"},
      {"Мелодия 4:\\ZBin", "Мелодия 4:\\ZBin"},  // letters beyond ASCII and backslashes stay as they are
      {"", ""},
  };
  std::uint64_t tick = 0;
  Log log(tick);
  log.set_quiet(true);
  std::vector<std::string> printed;
  log.set_listener([&](const std::string& line) { printed.push_back(line); });
  for (const auto& c : cases) {
    EXPECT_EQ(one_line(c.text), c.shown);
    log.raw(c.text);
    EXPECT_EQ(printed.back(), c.shown);
  }
  EXPECT_EQ(one_line(std::string_view("a\0b", 3)), "a\\x00b");
}

TEST(PhoneTime, ZeroTicksMeanTheNextTickAndIdleTimeIsFree) {
  Scheduler scheduler;
  std::vector<std::uint64_t> ran;
  scheduler.at(0, nullptr, [&] { ran.push_back(scheduler.now()); });
  const auto cancelled = scheduler.at(5, nullptr, [&] { ran.push_back(999); });
  scheduler.at(5, nullptr, [&] { ran.push_back(scheduler.now()); });
  scheduler.cancel(cancelled);
  scheduler.advance(1'000'000'000'000);
  EXPECT_EQ(ran, (std::vector<std::uint64_t>{1, 5}));
  EXPECT_EQ(scheduler.now(), 1'000'000'000'000u);
}

TEST(PhoneTime, WorkQueuedWithoutEndAtOneTickStopsTheImageThatQueuedMostOfIt) {
  Scheduler scheduler;
  Image* const looping = reinterpret_cast<Image*>(0x10);
  Image* const innocent = reinterpret_cast<Image*>(0x20);
  Image* running = nullptr;
  std::vector<std::pair<Image*, std::string>> stopped;
  scheduler.set_busy_limit(std::chrono::milliseconds(20), [&] { return running; },
                           [&](Image* image, const std::string& what) { stopped.emplace_back(image, what); });
  int innocent_runs = 0;
  bool innocent_queued = false;
  // The innocent image queues one procedure; the looping one requeues itself forever.
  std::function<void()> again = [&] {
    running = looping;
    scheduler.soon(looping, again, "queues procedures");
    if (!std::exchange(innocent_queued, true)) {
      running = innocent;
      scheduler.soon(innocent, [&] { ++innocent_runs; }, "queues procedures");
    }
    running = nullptr;
  };
  scheduler.at(1, looping, again);
  scheduler.advance(10);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].first, looping);
  EXPECT_EQ(stopped[0].second, "queues procedures");
  EXPECT_EQ(innocent_runs, 1);
  EXPECT_EQ(scheduler.now(), 10u);
}

TEST(PhoneTime, AProcedureThatReArmsItselfWithZeroTicksNeverFreezesTime) {
  Scheduler scheduler;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    scheduler.at(0, nullptr, again);
  };
  scheduler.at(0, nullptr, again);
  scheduler.advance(100);
  EXPECT_EQ(runs, 100);
}

// The firmware knows its memory by the phone's addresses on both processors: a heap block is handed out (on the
// phone's processor it once counted as unknown, keyed by host pointer), no range that wraps lies in it, and the
// task root is no service's to write for an image.
TEST(FirmwareMemory, KnowsHeapBlocksByPhoneAddressAndKeepsTheRootOnBothProcessors) {
  for (const char* cpu : {"desk", "arm"}) {
    Phone::Options options;
    if (cpu == std::string("arm")) options.processor = make_arm_processor;
    Phone phone(options);
    phone.log.set_quiet(true);
    const fw::word block = phone.address_of(phone.heap.allocate(16, nullptr));
    EXPECT_TRUE(phone.handed_out(block, 16)) << cpu;
    EXPECT_TRUE(phone.heap.contains(block + 15, 1)) << cpu;
    EXPECT_FALSE(phone.heap.contains(block + 15, 2)) << cpu;
    // A length whose end wraps round to the block's start reaches everything else.
    const fw::word wraps = ~fw::word{0} - 7;
    EXPECT_FALSE(phone.heap.contains(block + 8, wraps)) << cpu;
    EXPECT_FALSE(phone.handed_out(block + 8, wraps)) << cpu;
    EXPECT_TRUE(phone.deliverable_may_write(block, 16)) << cpu;
    const fw::word root = phone.tasks.root_address();
    EXPECT_TRUE(phone.handed_out(root, 4)) << cpu;
    EXPECT_FALSE(phone.deliverable_may_write(root + 8, 4)) << cpu;
    EXPECT_FALSE(phone.deliverable_may_write(root - 4, 8)) << cpu;  // reaching into it
    phone.heap.release(block);
    EXPECT_FALSE(phone.handed_out(block, 16)) << cpu;
  }
}

TEST(CodePages, RoundTripsAndReplacesWhatIsMissing) {
  EXPECT_EQ(to_utf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  EXPECT_EQ(from_utf8("Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(to_utf8("uv\xEDtac\xED", CodePage::cp1250), "uvítací");
  EXPECT_EQ(from_utf8("日本"), "??");
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16("Ёж 漢字")), "Ёж 漢字");
  EXPECT_EQ(from_utf8(std::string("a\xFF" "b", 3)), "a?b") << "broken UTF-8 is replaced, not dropped";
}

// A deliverable's format string is outside input to the firmware: any precision it gives a text is taken, never
// thrown over.
TEST(Formatter, TakesEveryPrecisionOfAText) {
  testing::TestPhone phone;
  struct Case {
    const char* format;
    int star;  // the "*" argument, when the format has one
    const char* shown;
  } cases[] = {
      {"%.2s", 0, "ab"},
      {"%.s", 0, ""},
      {"%.99999999999999999999999s", 0, "abcdef"},  // more than any number holds
      {"%.*s", 3, "abc"},
      {"%.*s", -1, "abcdef"},  // a negative precision counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fw::WideText* text = fw::alloc_ws(64);
    if (std::string(c.format).find('*') != std::string::npos)
      fw::wsprintf(text, c.format, c.star, "abcdef");
    else
      fw::wsprintf(text, c.format, "abcdef");
    char shown[64];
    fw::ws_2str(text, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown);
    fw::free_ws(text);
  }
}

// A width or precision is held to what a wide text can show, so the work of a format is bounded by its output.
TEST(Formatter, HoldsWidthsToWhatTheTextCanShow) {
  testing::TestPhone phone;
  struct Case {
    const char* format;
    int star;
    std::string shown;
  } cases[] = {
      {"%5d", 0, "    3"},
      {"%-*d|", -4, "3   |"},
      {"%*d", 80, std::string(79, ' ') + "3"},  // wider than any fixed buffer of the formatter
      {"%*d", 0x7FFFFFFF, std::string(100, ' ')},
      {"%.*d", 0x7FFFFFFF, std::string(100, '0')},
      {"%99999999999999999999d", 0, std::string(100, ' ')},
      {"%.*d", -1, "3"},  // a negative precision counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fw::WideText* text = fw::alloc_ws(100);
    if (std::string(c.format).find('*') != std::string::npos)
      fw::wsprintf(text, c.format, c.star, 3);
    else
      fw::wsprintf(text, c.format, 3);
    char shown[128];
    fw::ws_2str(text, shown, sizeof shown);
    EXPECT_EQ(shown, c.shown);
    fw::free_ws(text);
  }
}

}  // namespace
}  // namespace phonesim
