// What the firmware keeps of its screens, apart from the deliverable's handlers: the lines of an input screen with
// the focus and the cursor, a menu's cursor and scroll, soft key labels. Plain state, tested on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonesim {

struct SoftLabel {
  std::uint16_t code = 0;
  std::u16string text;
  bool picture = false;  // a picture number stood where a text could be
};

struct Line {
  int type = 0;
  std::uint32_t flags = 0;
  std::u16string text;
  int max_length = 0;
  int entries = 0;  // choice lines: how many, and the one shown (from 1)
  int entry = 0;
};

// Line types as the firmware reads them.
namespace line_type {
constexpr int kLabel = 1;
constexpr int kChoice = 7;
inline bool typed(int type) { return type == 3 || type == 4 || type == 6; }
// Labels are passed over by the focus; every other line takes it.
inline bool focusable(int type) { return type != kLabel; }
}  // namespace line_type

// Lines numbered from 1; the focus is 0 while no line can take it.
class LineEditor {
 public:
  std::vector<Line> lines;

  int focus() const { return focus_; }
  // The cursor in the focused line: 1 before the first character, length + 1 after the last.
  int cursor() const { return cursor_; }
  Line* focused() { return focus_ ? &lines[static_cast<std::size_t>(focus_ - 1)] : nullptr; }
  Line* line(int n) { return n >= 1 && n <= static_cast<int>(lines.size()) ? &lines[static_cast<std::size_t>(n - 1)] : nullptr; }

  // Focus on line n if it can take it, else on the first line that can. The cursor goes after the text, and the
  // text is offered for replacing: the first character typed replaces it, a cursor move keeps it.
  void focus_on(int n);
  // To the next line that takes the focus in that direction; false at the end.
  bool move_focus(int step);
  bool move_cursor(int step);
  // Typing into a typed line; false when the line takes no more or is not typed.
  bool insert(char16_t c);
  bool erase();
  // A choice line's entry, round from the last to the first.
  bool change_entry(int step);
  // The program set the focused line's text: the cursor follows to its end.
  void text_changed(int n);

 private:
  int focus_ = 0;
  int cursor_ = 1;
  bool fresh_ = false;
};

// A menu's cursor and the first item shown.
struct MenuState {
  int count = 0;
  int cursor = 0;
  int top = 0;
  // Moves round from the last item to the first and back.
  void move(int step);
  void set_count(int n);
  void set_cursor(int n);
  // Brings the cursor into the `rows` shown.
  void follow(int rows);
};

}  // namespace phonesim
