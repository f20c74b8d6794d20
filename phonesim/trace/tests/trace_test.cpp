#include "phonesim/trace/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/services_sound.h"
#include "phonesim/core/log.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/wide_text.h"

namespace phonesim {
namespace {

fw::word at(const void* host) { return reinterpret_cast<fw::word>(host); }

// On the desk a deliverable's addresses are the host's own, so the test's own data stands for each region.
TEST(Trace, ShowsEachArgumentAsTheServiceTableSays) {
  Phone phone({});
  static const char path[] = "0:\\\xC0.txt";  // code page 1251: a Cyrillic A
  static const char two_lines[] = "two\nlines\x7F";
  static const std::string long_text(300, 'x');
  char on_stack[4] = {};
  const fw::word wide = wide_text_new(phone, 8);
  wide_text_write(phone, wide, u"W\u00e9");
  void* block = phone.heap.allocate(16, nullptr);
  Trace trace(phone.log, phone);
  struct Case {
    unsigned number;
    std::vector<fw::word> args;
    fw::word result;
    std::string line;
  };
  const fw::word minus_one = static_cast<fw::word>(-1);
  const Case cases[] = {
      {0x0A, {at(path), 0x8000, 0x80, at(on_stack)}, minus_one,
       "svc fopen 0x0A \"0:\\А.txt\" 0x8000 0x80 @stack = -1"},
      // A text that cannot be read, and an address that is no memory, show as the numbers they are.
      {0x0A, {0x60000, 0x8000, 0x80, 0}, minus_one, "svc fopen 0x0A 0x60000 0x8000 0x80 0 = -1"},
      {0x1B, {at(long_text.c_str())}, 300, "svc strlen 0x1B \"" + std::string(200, 'x') + "\"... = 300"},
      {0x16C, {wide, at(path), 5}, 0, "svc str_2ws 0x16C \"Wé\" \"0:\\А.txt\" 5 = 0"},
      // A text keeps to its line: the log writes its control characters out.
      {0x148, {1, at(two_lines)}, 0, "svc show_msg 0x148 1 \"two\\x0Alines\\x7F\" = 0"},
      {0x14, {16}, at(block), "svc malloc 0x14 16 = @heap"},
      {0x14, {16}, 0, "svc malloc 0x14 16 = 0"},
      {0x15, {0x70000}, 0, "svc mfree 0x15 @heap = 0"},
      // Spare words a caller passes are not shown; a word that may be either shows as a number unless memory.
      {0x171, {at(path), 7, at(block), 99, 98}, 0, "svc queue 0x171 @firmware 0x7 @heap = 0"},
      {0x8106, {}, at(on_stack), "svc task_root 0x8106 = @stack"},
      // A number the table does not know shows every word it was given.
      {0x999, {1, at(block)}, 2, "svc ? 0x999 0x1 @heap = 0x2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(one_line(trace.line(c.number, c.args.data(), static_cast<unsigned>(c.args.size()), c.result)), c.line);
}

// The decoder's calls are services on either processor and show. Reading a firmware word and entering a firmware
// address are a load and a jump on the phone, which only the desk passes through the door: they never show.
TEST(Trace, ShowsTheDecoderButNotTheDesksOwnWordsAndJumps) {
  Phone phone({});
  phone.log.set_quiet(true);
  std::vector<std::string> lines;
  phone.log.set_listener([&lines](const std::string& line) { lines.push_back(line); });
  Trace trace(phone.log, phone);
  const fw::word address = 0xA0FD426C;
  trace.after(fw::kReadFirmwareWord, &address, 1, 0);
  trace.after(fw::kEnterAddress, &address, 1, 0);
  const fw::word none[1] = {};
  trace.after(fw::kDecoderFree, none, 0, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"0 svc xmp3_FreeBuffers 0x10014 = 0"});
}

}  // namespace
}  // namespace phonesim
