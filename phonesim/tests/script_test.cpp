// Script lines that make a script a test: `never` fails the run at the line it catches, and only lines printed
// after it count; `dump heap` tells what the deliverables hold and the most they held.
#include <gtest/gtest.h>

#include <sstream>

#include "phonesim/extended_regex.h"
#include "phonesim/script.h"
#include "phonesim/settings/tests/settings_bytes.h"
#include "phonesim/testing/test_phone.h"

namespace phonesim {
namespace {

class Never : public ::testing::Test {
 protected:
  // The phone's own timers stand in for a deliverable: each prints one line at its tick.
  void print_at(std::uint64_t tick, const std::string& text) {
    phone().scheduler.at(tick - phone().scheduler.now(), nullptr, [this, text] {
      phone().log.event(text);
      printed.push_back(text);
    });
  }
  Phone& phone() { return test_phone.phone(); }
  testing::TestPhone test_phone;
  std::vector<std::string> printed;
};

TEST_F(Never, StopsTimeAtTheFirstMatchingLineAndFailsTheScript) {
  Script script(phone(), "/nonexistent");
  print_at(10, "light 1 70");
  print_at(20, "leak Tolvane 16 1");
  print_at(30, "light 1 0");
  ASSERT_EQ(script.line("never ^[0-9]+ (leak|fault) ", 1), Script::kOk);
  ASSERT_EQ(script.line("never ^[0-9]+ light 2 ", 2), Script::kOk);
  EXPECT_EQ(script.line("run 15", 3), Script::kOk);
  EXPECT_EQ(script.line("run 100", 4), Script::kExpectFailed);
  EXPECT_EQ(phone().scheduler.now(), 20u);
  EXPECT_EQ(printed, (std::vector<std::string>{"light 1 70", "leak Tolvane 16 1"}));
}

TEST_F(Never, LinesPrintedBeforeItDoNotCount) {
  Script script(phone(), "/nonexistent");
  print_at(5, "fault Tamsel \"null pointer\"");
  ASSERT_EQ(script.line("run 10", 1), Script::kOk);
  ASSERT_EQ(script.line("never fault", 2), Script::kOk);
  EXPECT_EQ(script.line("run 10", 3), Script::kOk);
  EXPECT_EQ(phone().scheduler.now(), 20u);
}

TEST_F(Never, AWrongPatternIsAWrongLineAndAnEndedScriptWatchesNoMore) {
  {
    Script script(phone(), "/nonexistent");
    EXPECT_EQ(script.line("never (unclosed", 1), Script::kBadLine);
    EXPECT_EQ(script.line("never light", 2), Script::kOk);
  }
  print_at(1, "light 1 70");
  Script next(phone(), "/nonexistent");
  EXPECT_EQ(next.line("run 5", 1), Script::kOk);
}

// The C library copies a repeated part once per repetition; a pattern built of repetitions of repetitions would
// take all memory to compile (found by the script fuzzer: `never e++++...`).
TEST(Patterns, RepetitionsOfRepetitionsAreRefusedBeforeTheyReachTheLibrary) {
  const std::string nested_twenty = std::string(20, '(') + "a+" + [] {
    std::string closes;
    for (int i = 0; i < 19; ++i) closes += ")+";
    return closes + ")+";
  }();
  const struct {
    std::string pattern;
    const char* refusal;
  } cases[] = {
      {"^[0-9]+ (leak|fault) Tarvel", nullptr},
      {"(a+)+b", nullptr},
      {"[]+*]{3}x{1000}", nullptr},
      {"(x?){1000}", nullptr},
      {"(x?){30000}", "a pattern that repeats repetitions too often"},
      {"e" + std::string(100, '+'), "a pattern that repeats repetitions too often"},
      {nested_twenty, "a pattern that repeats repetitions too often"},
      {"(a{1000}){1000}", "a pattern that repeats repetitions too often"},
      {"c++++++" + std::string(11, '?') + "++++++", "a pattern that repeats repetitions too often"},
      {"ab?c*d+", nullptr},
      {"(unclosed", "not an extended regular expression"},
  };
  for (const auto& c : cases) {
    const ExtendedRegex regex(c.pattern);
    EXPECT_STREQ(regex.refusal(), c.refusal) << c.pattern;
  }
  testing::TestPhone test_phone;
  Script script(test_phone.phone(), "/nonexistent");
  EXPECT_EQ(script.line("never e" + std::string(100, '+'), 1), Script::kBadLine);
  EXPECT_EQ(script.line("expect (x{300}){300}", 2), Script::kBadLine);
}

// A file is checked whole before its first line runs: each wrong line is told by its file and line, and nothing runs.
TEST(ScriptFile, AWrongLineAnywhereRunsNothing) {
  const struct {
    const char* script;
    const char* told;  // standard error; nullptr: the script is right
  } cases[] = {
      {"dump heap\nrun 5\nbogus\n", "s.phs:3: unknown command bogus\n"},
      {"dump heap\nrun x\nkey press nokey\n", "s.phs:2: not a number: x\ns.phs:3: not a number: nokey\n"},
      {"dump heap\nquit\nrun 1\n", "s.phs:3: only expect and never may follow quit\n"},
      {"dump heap\nexpect (unclosed\n", "s.phs:2: not an extended regular expression\n"},
      {"dump heap\nset call later\n", "s.phs:2: set call ringing|active|none\n"},
      {"dump heap\ntap red\nkey press green\nquit\n# done\nnever leak\n", nullptr},
      {"quit\nexpect free\nnever leak\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    testing::TestPhone test_phone;
    std::vector<std::string> printed;
    test_phone.phone().log.set_listener([&](const std::string& line) { printed.push_back(line); });
    Script script(test_phone.phone(), "/nonexistent");
    std::istringstream in(c.script);
    ::testing::internal::CaptureStderr();
    const Script::Status loaded = script.load(in, "s.phs");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told ? c.told : "");
    EXPECT_TRUE(printed.empty()) << "a line ran while the script was read";
    EXPECT_EQ(loaded, c.told ? Script::kBadLine : Script::kOk);
    if (c.told || c.script[0] != 'd') continue;
    EXPECT_EQ(script.run_loaded(), Script::kOk);
    EXPECT_EQ(printed.front(), "| heap 0 0 0");
  }
}

// Standard input may be a person typing: each line runs as it comes, up to a wrong one.
TEST(ScriptInput, RunsEachLineAsItComes) {
  testing::TestPhone test_phone;
  std::vector<std::string> printed;
  test_phone.phone().log.set_listener([&](const std::string& line) { printed.push_back(line); });
  Script script(test_phone.phone(), "/nonexistent");
  std::istringstream in("dump heap\nbogus\ndump heap\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(script.run(in, "stdin"), Script::kBadLine);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "stdin:2: unknown command bogus\n");
  EXPECT_EQ(printed, (std::vector<std::string>{"| heap 0 0 0"}));
}

TEST(DumpHeap, TellsWhatIsHeldNowAndTheMostHeldAtOnce) {
  testing::TestPhone test_phone;
  Phone& phone = test_phone.phone();
  std::vector<std::string> printed;
  phone.log.set_listener([&](const std::string& line) { printed.push_back(line); });
  Script script(phone, "/nonexistent");
  void* big = phone.heap.allocate(100, nullptr);
  phone.heap.allocate(50, nullptr);
  phone.heap.release(phone.address_of(big));
  phone.heap.allocate(20, nullptr);
  ASSERT_EQ(script.line("dump heap", 1), Script::kOk);
  EXPECT_EQ(printed, (std::vector<std::string>{"| heap 70 2 150"}));
}

// `settings NAME LABEL=VALUE`: the file where NAME reads it gets the value; a value that file does not take, or no
// file, stops the script at that line with nothing written. No image is named Sample, so the file alone is checked.
TEST(SettingsLine, ChangesTheFileWhereItIsReadAndStopsAtWhatDoesNotFit) {
  const std::string card = "4:\\ZBin\\etc\\Sample.bcfg", internal = "0:\\ZBin\\etc\\Sample.bcfg";
  const auto bytes = settings::testing::Bytes().number("n", 0, 9, 1).bytes;
  const std::string file(bytes.begin(), bytes.end());
  const struct {
    const char* script;
    bool on_card, on_internal;
    Script::Status status;
    const char* told;     // standard error
    const char* logged;   // the settings line, empty: none
    const char* changed;  // the file that holds 5 after the run, empty: none
  } cases[] = {
      {"settings Sample n=5\n", true, true, Script::kOk, "", "0 settings \"4:\\ZBin\\etc\\Sample.bcfg\" \"n\"=5",
       "4:\\ZBin\\etc\\Sample.bcfg"},
      {"settings Sample n=5\n", false, true, Script::kOk, "", "0 settings \"0:\\ZBin\\etc\\Sample.bcfg\" \"n\"=5",
       "0:\\ZBin\\etc\\Sample.bcfg"},
      {"set card out\nsettings Sample n=5\n", true, true, Script::kOk, "",
       "0 settings \"0:\\ZBin\\etc\\Sample.bcfg\" \"n\"=5", "0:\\ZBin\\etc\\Sample.bcfg"},
      {"settings Sample n=10\n", true, true, Script::kBadLine, "s.phs:1: \"n\" takes 0 to 9, not \"10\"\n", "", ""},
      {"run 1\nsettings Sample n=5\n", false, false, Script::kBadLine,
       "s.phs:2: Sample has no settings file, on the card or the internal disk (\\ZBin\\etc\\Sample.bcfg): it "
       "writes one when it starts\n",
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    testing::TestPhone test_phone;
    if (c.on_card) test_phone.put(card, file);
    if (c.on_internal) test_phone.put(internal, file);
    std::vector<std::string> printed;
    test_phone.phone().log.set_listener([&](const std::string& line) { printed.push_back(line); });
    Script script(test_phone.phone(), "/nonexistent");
    std::istringstream in(c.script);
    ASSERT_EQ(script.load(in, "s.phs"), Script::kOk);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(script.run_loaded(), c.status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told);
    EXPECT_EQ(printed, *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    for (const std::string& path : {card, internal}) {
      if (!test_phone.exists(path)) continue;
      EXPECT_EQ(test_phone.get(path)[44], path == c.changed ? 5 : 1) << path;
    }
  }
}

TEST(SettingsLine, NeedsANameAndValues) {
  for (const char* line : {"settings Sample", "settings Sample n"}) {
    testing::TestPhone test_phone;
    Script script(test_phone.phone(), "/nonexistent");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(script.line(line, 1), Script::kBadLine) << line;
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace phonesim
