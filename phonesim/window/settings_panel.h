// The window's settings panel: the images that have a settings file on the phone's disks, and one of them opened,
// its records in their levels, values changed in place and saved as the script's `settings` line saves them (the
// same log line, and message 1009 for the running image to read the file again). Nothing of SDL: the window hands
// it keys and clicks and draws its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "phonesim/core/phone.h"
#include "phonesim/settings/phone_settings.h"

namespace phonesim::window {

class SettingsPanel {
 public:
  explicit SettingsPanel(Phone& phone) : phone_(phone) {}

  // Opens on the list of those of `names` that have a settings file.
  void open(const std::vector<std::string>& names);
  void close() { open_ = false; }
  bool is_open() const { return open_; }

  enum class Look { entry, level, record, changed };
  struct Line {
    std::string text;  // UTF-8
    int indent;        // levels around it
    Look look;
  };
  std::string title() const;
  // The images to choose from, or the opened file's records; `selected` indexes them.
  std::vector<Line> lines() const;
  std::size_t selected() const { return selected_; }
  // What the last act came to; a fault is a refusal, and nothing was written.
  const std::string& message() const { return message_; }
  bool message_is_fault() const { return fault_; }
  // What Enter and Escape do here, for the panel's two buttons.
  const char* enter_name() const { return file_ ? "Save (Enter)" : "Open (Enter)"; }
  const char* back_name() const { return file_ ? "Back (Escape)" : "Close (Escape)"; }

  void up();
  void down();
  // Opens the chosen image's file, or saves the changed values.
  void enter();
  // Drops the changes, else goes back to the list, else closes.
  void back();
  // The next (or previous) choice, on or off, a number one up (or down).
  void step(bool forward);
  // A character typed replaces the chosen value, the next ones add to it.
  void type(char c);
  void erase();
  // A click on line `index`: chooses it, and on the line already chosen opens it or steps its value.
  void pick(std::size_t index, bool forward);

 private:
  struct Row {
    std::size_t record;  // index in records_
    bool level;
  };
  void load();
  void save();
  void move(int by);
  // The value as a person writes it, as the file holds it now.
  std::string written_in_file(const settings::Record& record) const;
  std::string written_now(const settings::Record& record) const;
  void change(std::size_t record, std::string written);
  // The label that names the record to the settings editor, as short as it can be.
  std::string key_of(std::size_t record) const;
  // Whether a record with a value is chosen: a file of levels alone has none.
  bool on_record() const { return file_ && selected_ < rows_.size() && !rows_[selected_].level; }
  const settings::Record& chosen() const { return records_[rows_[selected_].record]; }

  Phone& phone_;
  bool open_ = false;
  std::vector<std::string> names_;
  std::size_t selected_ = 0;
  std::string message_;
  bool fault_ = false;

  // The opened file.
  std::string name_;
  std::optional<settings::SettingsFile> file_;
  std::vector<std::uint8_t> bytes_;
  std::vector<settings::Record> records_;
  CodePage page_ = CodePage::cp1251;
  std::vector<Row> rows_;
  std::map<std::size_t, std::string> changes_;  // by record: the value written, not yet saved
  bool typing_ = false;                          // whether the chosen value is being typed
};

}  // namespace phonesim::window
