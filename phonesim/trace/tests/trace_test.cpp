#include "phonesim/trace/trace.h"

#include <gtest/gtest.h>

#include <map>

#include "phonesim/core/log.h"

namespace phonesim {
namespace {

// Memory as a processor would show it: a few texts and regions at made-up addresses.
class FakeMemory : public TracedMemory {
 public:
  std::map<fw::word, std::string> texts;
  std::map<fw::word, std::u16string> wide;
  std::map<fw::word, std::string> regions;

  std::optional<std::string> text(fw::word address, std::size_t limit, bool& cut) const override {
    auto it = texts.find(address);
    if (it == texts.end()) return std::nullopt;
    cut = it->second.size() > limit;
    return it->second.substr(0, limit);
  }
  std::optional<std::u16string> wide_text(fw::word address) const override {
    auto it = wide.find(address);
    return it == wide.end() ? std::nullopt : std::optional(it->second);
  }
  std::string region(fw::word address) const override {
    auto it = regions.find(address);
    return it == regions.end() ? std::string() : it->second;
  }
};

TEST(Trace, ShowsEachArgumentAsTheServiceTableSays) {
  FakeMemory memory;
  memory.texts[0x20000] = "0:\\\xC0.txt";  // code page 1251: a Cyrillic A
  memory.regions[0x20000] = "Tarvel";
  memory.regions[0x30000] = "stack";
  memory.regions[0x40000] = "heap";
  memory.wide[0x40000] = u"W\u00e9";
  memory.texts[0x48000] = "two\nlines\x7F";
  memory.regions[0x48000] = "heap";
  memory.texts[0x50000] = std::string(300, 'x');
  memory.regions[0x50000] = "heap";
  std::uint64_t tick = 0;
  Log log(tick);
  log.set_quiet(true);
  Trace trace(log, memory);
  struct Case {
    unsigned number;
    std::vector<fw::word> args;
    fw::word result;
    std::string line;
  };
  const fw::word minus_one = static_cast<fw::word>(-1);
  const Case cases[] = {
      {0x0A, {0x20000, 0x8000, 0x80, 0x30000}, minus_one, "svc fopen 0x0A \"0:\\А.txt\" 0x8000 0x80 @stack = -1"},
      // A text that cannot be read, and an address that is no memory, show as the numbers they are.
      {0x0A, {0x60000, 0x8000, 0x80, 0}, minus_one, "svc fopen 0x0A 0x60000 0x8000 0x80 0 = -1"},
      {0x1B, {0x50000}, 300, "svc strlen 0x1B \"" + std::string(200, 'x') + "\"... = 300"},
      {0x16C, {0x40000, 0x20000, 5}, 0, "svc str_2ws 0x16C \"Wé\" \"0:\\А.txt\" 5 = 0"},
      // A text keeps to its line.
      {0x148, {1, 0x48000}, 0, "svc show_msg 0x148 1 \"two\\x0Alines\\x7F\" = 0"},
      {0x14, {16}, 0x40000, "svc malloc 0x14 16 = @heap"},
      {0x14, {16}, 0, "svc malloc 0x14 16 = 0"},
      {0x15, {0x70000}, 0, "svc mfree 0x15 @heap = 0"},
      // Spare words a caller passes are not shown; a word that may be either shows as a number unless memory.
      {0x171, {0x20000, 7, 0x40000, 99, 98}, 0, "svc queue 0x171 @Tarvel 0x7 @heap = 0"},
      {0x8106, {}, 0x30000, "svc task_root 0x8106 = @stack"},
      // A number the table does not know shows every word it was given.
      {0x999, {1, 0x40000}, 2, "svc ? 0x999 0x1 @heap = 0x2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trace.line(c.number, c.args.data(), static_cast<unsigned>(c.args.size()), c.result), c.line);
}

}  // namespace
}  // namespace phonesim
