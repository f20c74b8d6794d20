/*
 * Tests the settings panel on a phone built over a temporary disk that holds one sample settings
 * file, for Kestrin. The panel lists the images that have a file and shows records indented under
 * their levels. It steps, types and erases values within their limits and refuses out-of-range
 * values without writing. On a save it writes exactly the bytes the settings editor would and logs
 * a settings line. Each test gets a fresh folder, phone and panel, already opened on Tamsel and
 * Kestrin twice.
 */
#include "phonesim/window/settings_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "phonesim/settings/settings_edit.h"
#include "phonesim/settings/settings_files.h"
#include "phonesim/settings/tests/settings_bytes.h"

namespace phonesim::window {
namespace {

namespace fs = std::filesystem;
using Look = SettingsPanel::Look;

class SettingsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/settings-panel-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* folder : {"disk0/ZBin/etc", "elf"}) fs::create_directories(root_ + "/" + folder);
    file_ = root_ + "/disk0/ZBin/etc/Kestrin.bcfg";
    // Every test starts from the same sample bytes, so the expected file can be rebuilt from them
    // with settings::apply.
    settings::replace_file(file_, settings::testing::sample_file());
    Phone::Options options;
    options.disk0 = root_ + "/disk0";
    options.elf_dir = root_ + "/elf";
    phone_ = std::make_unique<Phone>(options);
    // Log lines are gathered rather than printed, so a test can compare the last one with the
    // scripts' settings line.
    phone_->log.set_quiet(true);
    phone_->log.set_listener([this](const std::string& line) { log_.push_back(line); });
    panel_ = std::make_unique<SettingsPanel>(*phone_);
    // Tamsel has no file and Kestrin is named twice; the panel lists Kestrin once.
    panel_->open({"Tamsel", "Kestrin", "Kestrin"});
  }
  void TearDown() override {
    // The panel was built on the phone, so it is destroyed before it.
    panel_.reset();
    phone_.reset();
    fs::remove_all(root_);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    // Each level of indent becomes two spaces, matching the expected listings.
    for (const auto& line : panel_->lines()) texts.push_back(std::string(2 * line.indent, ' ') + line.text);
    return texts;
  }
  std::vector<std::uint8_t> bytes() const { return settings::read_file(file_); }

  std::string root_, file_;
  std::unique_ptr<Phone> phone_;
  std::unique_ptr<SettingsPanel> panel_;
  std::vector<std::string> log_;
};

TEST_F(SettingsPanelTest, ListsTheImagesWithAFileAndShowsTheRecordsInTheirLevels) {
  ASSERT_EQ(texts(), std::vector<std::string>{"Kestrin"});
  panel_->enter();
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "Show Welcome Message = on  (on or off)",
                         "Profile1",
                         "  Mode = \"Auto\"  (0 \"Auto\", 1 \"26\", 2 \"104\", 3 \"Smart\")",
                         "Profile2",
                         "  Mode = \"Smart\"  (0 \"Auto\", 1 \"26\", 2 \"104\", 3 \"Smart\")",
                         "  Low akku (0 if off) = 0  (0 to 100)",
                         "Obnov. interval = 1000  (100 and up)",
                         "Profile = \"4\"  (1 \"1\", 2 \"2\", 3 \"3\", 4 \"4\", 5 \"5\", 6 \"6\", 7 \"7\", 8 \"8\")",
                         "Drennow entry = \"\"  (a text of at most 8 bytes in code page 1251)",
                     }));
  // The choice skips the levels.
  EXPECT_EQ(panel_->selected(), 0u);
  // From Show Welcome Message, Down skips the Profile1 level line and lands on its Mode at index
  // 2.
  panel_->down();
  EXPECT_EQ(panel_->selected(), 2u);
  panel_->up();
  panel_->up();
  EXPECT_EQ(panel_->selected(), 0u);
}

TEST_F(SettingsPanelTest, SavesAsTheEditorWritesAndLogsAsTheScriptsSettingsLine) {
  panel_->enter();
  panel_->step(true);  // Show Welcome Message off
  panel_->down();
  panel_->down();
  // Mode's choices run 0 to 3, so stepping up from Smart (3) wraps to Auto (0).
  panel_->step(true);  // Profile2's Mode wraps round to Auto
  panel_->down();
  panel_->type('4');
  panel_->type('2');
  // Typing 4 and 2 over the value 0 shows 42, and a star marks a value that differs from the file.
  EXPECT_EQ(panel_->lines()[5].text, "Low akku (0 if off) = 42  *  (0 to 100)");
  EXPECT_EQ(panel_->lines()[5].look, Look::changed);
  EXPECT_EQ(panel_->message(), "3 changes not saved: Enter saves, Escape drops");
  panel_->enter();
  EXPECT_FALSE(panel_->message_is_fault()) << panel_->message();

  std::vector<std::uint8_t> want = settings::testing::sample_file();
  settings::apply(want, settings::read_records(want),
                  {{"Show Welcome Message", "off"}, {"Mode#2", "Auto"}, {"Low akku (0 if off)", "42"}},
                  CodePage::cp1251);
  EXPECT_EQ(bytes(), want);
  ASSERT_FALSE(log_.empty());
  // The editor names the second Mode as Mode#2, while the log writes it as Profile2/Mode; text
  // choices are quoted, numbers and on/off are not.
  EXPECT_EQ(log_.back(), "0 settings \"0:\\ZBin\\etc\\Kestrin.bcfg\" \"Show Welcome Message\"=off "
                         "\"Profile2/Mode\"=\"Auto\" \"Low akku (0 if off)\"=42");
  // The file as saved is what the panel shows, nothing left changed.
  EXPECT_EQ(panel_->lines()[4].look, Look::record);
  EXPECT_EQ(panel_->lines()[4].text.rfind("Mode = \"Auto\"", 0), 0u);
}

TEST_F(SettingsPanelTest, AValueTheRecordDoesNotTakeIsRefusedAndNothingIsWritten) {
  panel_->enter();
  const std::vector<std::uint8_t> before = bytes();
  struct Case {
    std::size_t downs;
    std::string typed;
    std::string message;
  };
  // downs counts Down presses from the first record, skipping level lines: 3 reaches Low akku, 4
  // Obnov. interval, 6 Drennow entry. A refusal quotes the record's name as stored, trailing blank
  // included.
  for (const Case& c : {Case{3, "101", "\"Low akku (0 if off)\" takes 0 to 100, not \"101\"; nothing written"},
                        Case{4, "99", "\"Obnov. interval \" takes 100 and up, not \"99\"; nothing written"},
                        Case{6, "A012345678", "\"Drennow entry\" takes a text of at most 8 bytes"}}) {
    panel_->open({"Kestrin"});
    panel_->enter();
    for (std::size_t i = 0; i < c.downs; ++i) panel_->down();
    for (char ch : c.typed) panel_->type(ch);
    panel_->enter();
    EXPECT_TRUE(panel_->message_is_fault()) << c.typed;
    EXPECT_EQ(panel_->message().rfind(c.message, 0), 0u) << panel_->message();
    EXPECT_EQ(bytes(), before);
  }
  // No refused save logs anything.
  EXPECT_TRUE(log_.empty());
  // Escape drops the change, then leaves the file, then closes the panel.
  panel_->back();
  EXPECT_EQ(panel_->lines()[8].look, Look::record);
  panel_->back();
  EXPECT_EQ(texts(), std::vector<std::string>{"Kestrin"});
  panel_->back();
  EXPECT_FALSE(panel_->is_open());
}

TEST_F(SettingsPanelTest, StepsStayWithinTheLimitsAndBackspaceEditsTheValueShown) {
  panel_->enter();
  for (int i = 0; i < 4; ++i) panel_->down();  // Obnov. interval, 100 and up
  // Backspace on 1000 leaves 100, the lowest the record takes, so stepping down from there stays
  // at 100.
  panel_->erase();
  EXPECT_EQ(panel_->lines()[6].text.rfind("Obnov. interval = 100  *", 0), 0u);
  panel_->step(false);
  panel_->step(false);
  EXPECT_EQ(panel_->lines()[6].text.rfind("Obnov. interval = 100  *", 0), 0u);
  panel_->step(true);
  EXPECT_EQ(panel_->lines()[6].text.rfind("Obnov. interval = 101  *", 0), 0u);
  // Profile's choices run 1 to 8 with 4 in the file: two steps down show 2, and two steps up
  // return to 4, where the line is no longer marked.
  panel_->down();  // Profile, choices numbered from 1
  panel_->step(false);
  panel_->step(false);
  EXPECT_EQ(panel_->lines()[7].text.rfind("Profile = 2  *", 0), 0u);
  // Back to the value in the file: nothing is changed there.
  panel_->step(true);
  panel_->step(true);
  EXPECT_EQ(panel_->lines()[7].look, Look::record);
}

TEST_F(SettingsPanelTest, AClickChoosesARecordAndASecondOneStepsIt) {
  panel_->pick(0, true);  // opens the image chosen
  panel_->pick(1, true);  // a level: nothing
  EXPECT_EQ(panel_->selected(), 0u);
  panel_->pick(2, true);
  EXPECT_EQ(panel_->selected(), 2u);
  EXPECT_EQ(panel_->lines()[2].look, Look::record);
  // A second pick of the chosen line, with false, steps its Mode down from Auto, wrapping below 0
  // to Smart.
  panel_->pick(2, false);
  EXPECT_EQ(panel_->lines()[2].text.rfind("Mode = Smart  *", 0), 0u);
}

TEST_F(SettingsPanelTest, CzechLabelsAreShownAndSavedInCodePage1250AndTheirRefusalSaysWhy) {
  const std::string czech = root_ + "/disk0/ZBin/etc/Pellmark.bcfg";
  // The choice's label is stored as code page 1250 bytes and appears on the panel line in UTF-8.
  settings::replace_file(czech, settings::testing::Bytes()
                                    .choice("Povolit uv\xEDtac\xED zpr.", 0, 1, {"Ne", "Ano"})
                                    .number("Obnov. interval ", 100, 0xFFFFFFFF, 1000)
                                    .bytes);
  panel_->open({"Pellmark"});
  panel_->enter();
  EXPECT_NE(panel_->title().find("code page 1250"), std::string::npos) << panel_->title();
  EXPECT_EQ(panel_->lines()[0].text, "Povolit uvítací zpr. = \"Ano\"  (0 \"Ne\", 1 \"Ano\")");
  panel_->step(true);
  panel_->down();
  panel_->type('5');
  panel_->type('0');
  panel_->enter();
  // Both values are refused in code page 1251, the file's says which one is wrong.
  EXPECT_EQ(panel_->message(), "\"Obnov. interval \" takes 100 and up, not \"50\"; nothing written");
  // Typing 0 turns 50 into 500, which the record takes, so the save goes through; the log trims
  // the name's trailing blank.
  panel_->type('0');
  panel_->enter();
  EXPECT_FALSE(panel_->message_is_fault()) << panel_->message();
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.back(), "0 settings \"0:\\ZBin\\etc\\Pellmark.bcfg\" \"Povolit uvítací zpr.\"=\"Ne\" "
                         "\"Obnov. interval\"=500");
}

}  // namespace
}  // namespace phonesim::window
