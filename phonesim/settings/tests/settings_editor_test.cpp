/*
 * Drives the settings editor through byte files built with Bytes and sample_file, checking each
 * step a change takes: read_records splits the bytes into records and levels, check_code_page and
 * code_page_of judge the labels' code page, record_named finds a record by its label, and apply
 * writes the values. listing shows the records, and replace_file and read_file move the bytes to
 * and from disk. Refusals are checked by the words of their SettingsError, caught through
 * error_of.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "phonesim/settings/settings_edit.h"
#include "phonesim/settings/settings_files.h"
#include "phonesim/settings/settings_labels.h"
#include "phonesim/settings/tests/settings_bytes.h"

namespace phonesim::settings {
namespace {

using testing::Bytes;
using testing::sample_file;

// Returns the message of a SettingsError that `act` throws, or "no error" if it returns; an
// exception of any other type is not caught here and fails the test.
std::string error_of(const std::function<void()>& act) {
  try {
    act();
  } catch (const SettingsError& error) {
    return error.what();
  }
  return "no error";
}

TEST(SettingsRecords, LevelsNestAndAStrayEndClosesNothing) {
  const auto bytes = sample_file();
  const auto records = read_records(bytes);
  // Each level's begin and end is a record of its own: the leading stray end is record 0, the
  // on/off is 1, Profile1 spans 2 to 4, Profile2 spans 5 to 8, and the text is the last, 11.
  ASSERT_EQ(records.size(), 12u);
  EXPECT_TRUE(records[1].levels.empty());
  EXPECT_EQ(records[3].levels, std::vector<std::string>{"Profile1"});
  EXPECT_EQ(records[7].levels, std::vector<std::string>{"Profile2"});
  EXPECT_TRUE(records[9].levels.empty());
  EXPECT_EQ(records[3].choices.size(), 4u);
  EXPECT_EQ(records[11].value_size, 12u);  // 8 bytes, the zero and 3 fill bytes
  EXPECT_EQ(records[11].value_offset + records[11].value_size, bytes.size());
}

TEST(SettingsRecords, FilesWhoseRecordsDoNotAddUpAreRefused) {
  const auto whole = sample_file();
  // Each record's header is 44 bytes (kind, 32-byte label, min, max). The sample's last record
  // needs 44 + 12 = 56. A number record is 48 bytes, so a second record starts at byte 48.
  // 0x10000000 names of 32 bytes plus the header and the value come to 8589934640, and a text as
  // long as 0xFFFFFFFF rounds up to 4294967296 bytes, plus 44. Both sums are past 32 bits.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* said;
  } cases[] = {
      {"empty", {}, "empty file"},
      {"one byte short", {whole.begin(), whole.end() - 1}, "needs 56 bytes and 55 are left"},
      {"one byte long",
       [&] {
         auto b = whole;
         b.push_back(0);
         return b;
       }(),
       "1 bytes are left after 12 records"},
      {"unknown kind", Bytes().number("a", 0, 1, 0).header(7, "b", 0, 0).bytes, "record 2 (byte 48) is of kind 7"},
      {"a choice of more names than the file holds", Bytes().header(5, "c", 0, 0x10000000).word(0).bytes,
       "needs 8589934640 bytes"},
      {"a text with no upper limit", Bytes().header(2, "t", 0, 0xFFFFFFFF).bytes, "needs 4294967340 bytes"},
  };
  for (const auto& c : cases)
    EXPECT_NE(error_of([&] { read_records(c.bytes); }).find(c.said), std::string::npos) << c.what;
}

TEST(SettingsRecords, ALabelTheCodePageCannotReadIsAnotherCodePage) {
  // 0x98 is no character in code page 1251; "í" (0xED) is one in both.
  const auto records = read_records(Bytes().number("bad \x98", 0, 1, 0).number("uv\xEDtac\xED", 0, 1, 0).bytes);
  // The first label holds 0x98, so check_code_page refuses the file for 1251 and names another
  // code page.
  EXPECT_NE(error_of([&] { check_code_page(records, CodePage::cp1251); }).find("another code page"), std::string::npos);
  const auto czech = read_records(Bytes().number("uv\xEDtac\xED", 0, 1, 0).bytes);
  EXPECT_EQ(error_of([&] { check_code_page(czech, CodePage::cp1250); }), "no error");
}

// A label with 0xED in it is taken for 1250. A label with the other high bytes, and one of plain
// ASCII alone, are taken for 1251.
TEST(SettingsRecords, CzechLabelsAreTakenForCodePage1250) {
  const auto czech = Bytes().number("Povolit uv\xEDtac\xED zpr.", 0, 1, 0).bytes;
  const auto russian = Bytes().number("\xD2\xE0\xE9\xEC\xE5\xF0 (1-100)", 0, 1, 0).bytes;
  const auto latin = Bytes().number("Obnov. interval ", 0, 1, 0).bytes;
  EXPECT_EQ(code_page_of(read_records(czech)), CodePage::cp1250);
  EXPECT_EQ(code_page_of(read_records(russian)), CodePage::cp1251);
  EXPECT_EQ(code_page_of(read_records(latin)), CodePage::cp1251);
}

// Each value set on the sample, and the word or text it leaves, or the refusal's words.
TEST(SettingsValues, ValuesAreHeldToWhatTheirRecordTakes) {
  // Each case sets one value on a fresh sample, so the cases do not touch each other. 0x64 is read
  // as 100, and 4294967296 is one over 32 bits, so it is no number at all.
  const struct {
    const char* change;
    const char* shown;  // empty: refused
    const char* said;
  } cases[] = {
      {"Low akku (0 if off)=100", "100", ""},
      {"Low akku (0 if off)=0x64", "100", ""},
      {"Low akku (0 if off)=101", "", "takes 0 to 100, not \"101\""},
      {"Low akku (0 if off)=-1", "", "takes 0 to 100"},
      {"Low akku (0 if off)=ten", "", "takes 0 to 100"},
      {"Obnov. interval=4294967295", "4294967295", ""},
      {"Obnov. interval=4294967296", "", "takes 100 and up"},
      {"Obnov. interval=99", "", "takes 100 and up"},
      {"Show Welcome Message=off", "off", ""},
      {"Show Welcome Message=0", "", "takes on or off"},
      {"Profile1/Mode=104", "\"104\"", ""},  // a name before a number
      {"Profile1/Mode=smart", "\"Smart\"", ""},
      {"Profile1/Mode=3", "\"Smart\"", ""},
      {"Profile1/Mode=4", "", "takes 0 \"Auto\", 1 \"26\", 2 \"104\", 3 \"Smart\""},
      {"Profile=8", "\"8\"", ""},  // a choice whose first name stands for 1
      {"Profile=0", "", "takes 1 \"1\""},
      {"Drennow entry=A0123456", "\"A0123456\"", ""},
      {"Drennow entry=A01234567", "", "a text of at most 8 bytes"},
      {"Drennow entry=Ж", "\"Ж\"", ""},
      {"Drennow entry=ř", "", "in code page 1251"},
  };
  for (const auto& c : cases) {
    auto bytes = sample_file();
    const auto before = bytes;
    const auto records = read_records(bytes);
    std::vector<std::string> done;
    const std::string error =
        error_of([&] { done = apply(bytes, records, {assignment_of(c.change)}, CodePage::cp1251); });
    if (*c.shown) {
      ASSERT_EQ(error, "no error") << c.change;
      const std::string& change = done.at(0);
      // apply returns one line for each change, and the value shown follows its `"=`.
      EXPECT_EQ(change.substr(change.find("\"=") + 2), c.shown) << c.change;
    } else {
      EXPECT_NE(error.find(c.said), std::string::npos) << c.change << ": " << error;
      // A refused value leaves every byte as it was.
      EXPECT_EQ(bytes, before) << c.change;
    }
  }
}

TEST(SettingsValues, OnlyTheValueSetChanges) {
  // The text's value lies at bytes 44 to 55: 8 text bytes, the zero at 52, and fill bytes 53 to
  // 55. The number's header starts at 56, so its value is at 100.
  auto bytes = Bytes().text("Drennow entry", 8, "A0FFFFFF").number("n", 0, 9, 1).bytes;
  bytes[44 + 9] = 0xAB;  // a fill byte a file left unzeroed
  auto expected = bytes;
  const auto records = read_records(bytes);
  apply(bytes, records, {{"Drennow entry", "A01"}, {"n", "7"}}, CodePage::cp1251);
  // Writing "A01" changes only byte 46. Bytes 47 to 52 are zeroed, but the fill byte at 53 keeps
  // its 0xAB.
  expected[46] = '1';
  for (std::size_t i = 47; i < 44 + 9; ++i) expected[i] = 0;  // the old text's tail
  expected[44 + 12 + 44] = 7;
  EXPECT_EQ(bytes, expected);
}

// The first change is valid and the second is not. The file must still equal its old bytes
// afterwards, so apply changes nothing unless every change is taken.
TEST(SettingsValues, ARefusedChangeLeavesTheEarlierOnesUndone) {
  auto bytes = sample_file();
  const auto before = bytes;
  const auto records = read_records(bytes);
  EXPECT_NE(error_of([&] {
              apply(bytes, records, {{"Low akku (0 if off)", "5"}, {"Profile2/Mode", "9"}}, CodePage::cp1251);
            }),
            "no error");
  EXPECT_EQ(bytes, before);
}

TEST(SettingsLabels, SharedLabelsArePickedByLevelOrPlace) {
  const auto bytes = sample_file();
  const auto records = read_records(bytes);
  const auto named = [&](const std::string& key) { return record_named(records, key, CodePage::cp1251).offset; };
  // The sample has Mode at records[3] under Profile1 and at records[6] under Profile2. `#n` counts
  // from 1 among the records with that label.
  EXPECT_EQ(named("Profile2/Mode"), records[6].offset);
  EXPECT_EQ(named("Mode#2"), records[6].offset);
  EXPECT_EQ(named("Mode#1"), records[3].offset);
  EXPECT_EQ(named("Obnov. interval"), records[9].offset);
  // A key with or without the label's trailing blank finds the same record.
  EXPECT_EQ(named("Obnov. interval "), records[9].offset);

  const std::string shared = error_of([&] { named("Mode"); });
  EXPECT_NE(shared.find("2 records are labelled \"Mode\": name one as \"Profile1/Mode\", \"Profile2/Mode\""),
            std::string::npos)
      << shared;
  const std::string unknown = error_of([&] { named("Mod"); });
  EXPECT_NE(unknown.find("the labels are \"Show Welcome Message\", \"Mode\", \"Low akku (0 if off)\""),
            std::string::npos)
      << unknown;
  EXPECT_NE(error_of([&] { named("Mode#3"); }).find("no record is labelled"), std::string::npos);
  EXPECT_NE(error_of([&] { named("Profile3/Mode"); }).find("no record is labelled"), std::string::npos);
  // "Profile1" is the label of a level's begin record, which takes no value.
  EXPECT_NE(error_of([&] { named("Profile1"); }).find("is a level"), std::string::npos);
}

TEST(SettingsLabels, SharedLabelsInOneLevelArePickedByPlace) {
  // Both records are in level A, so the level cannot tell them apart and only their place can.
  const auto bytes = Bytes().begins("A").number("n", 0, 9, 0).number("n", 0, 9, 0).ends().bytes;
  const auto records = read_records(bytes);
  EXPECT_NE(error_of([&] { record_named(records, "n", CodePage::cp1251); }).find("name one as \"n#1\", \"n#2\""),
            std::string::npos);
}

TEST(SettingsListing, LevelsIndentTheirRecords) {
  const auto bytes = Bytes()
                         .on_off("Show Welcome Message", 1)
                         .begins("Profile1")
                         .choice("Mode", 0, 2, {"Auto", "26", "104"})
                         .ends()
                         .number("Obnov. interval ", 100, 0xFFFFFFFF, 1000)
                         .text("Drennow entry", 8, "A0")
                         .bytes;
  // A level's begin shows as a `level` line and indents its records by two spaces. Its end shows
  // no line. Each value is followed by what its record takes.
  EXPECT_EQ(listing(bytes, read_records(bytes), CodePage::cp1251),
            "on/off \"Show Welcome Message\" = on  (on or off)\n"
            "level \"Profile1\"\n"
            "  choice \"Mode\" = \"104\"  (0 \"Auto\", 1 \"26\", 2 \"104\")\n"
            "number \"Obnov. interval \" = 1000  (100 and up)\n"
            "text \"Drennow entry\" = \"A0\"  (a text of at most 8 bytes in code page 1251)\n");
}

TEST(SettingsFiles, AFileIsReplacedWholeAndKeepsItsMode) {
  // The process id keeps runs that share the temporary folder apart.
  const auto folder = std::filesystem::temp_directory_path() / ("settings_files_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Kestrin.bcfg").string();
  std::ofstream(path) << "old";
  chmod(path.c_str(), 0640);
  replace_file(path, {1, 2, 3, 4});
  EXPECT_EQ(read_file(path), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A single entry shows that the replacing write leaves no other file beside the path.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // nothing left beside it
  EXPECT_NE(error_of([&] { replace_file((folder / "no" / "such.bcfg").string(), {1}); }).find("cannot write"),
            std::string::npos);
  // Reading a directory as a file is refused with "cannot read".
  EXPECT_NE(error_of([&] { read_file(folder.string()); }).find("cannot read"), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace phonesim::settings
