/*
 * Keeps the editing state of an input screen and a menu's cursor and scroll as plain integers,
 * without touching phone memory. LineEditor numbers lines from 1, with 0 meaning no focus.
 * focus_on sets the focus, the cursor and the replace-on-type flag together, and the other editing
 * calls read them and keep the cursor between 1 and length + 1. MenuState keeps the cursor in
 * 0..count-1 and keeps top as the first row shown, which follow adjusts once the number of visible
 * rows is known.
 */
#include "phonesim/screens/screen_model.h"

#include <algorithm>

namespace phonesim {

void LineEditor::focus_on(int n) {
  const int count = static_cast<int>(lines.size());
  int chosen = 0;
  if (n >= 1 && n <= count && line_type::focusable(lines[static_cast<std::size_t>(n - 1)].type)) {
    chosen = n;
  } else {
    for (int i = 1; i <= count && !chosen; ++i)
      if (line_type::focusable(lines[static_cast<std::size_t>(i - 1)].type)) chosen = i;
  }
  focus_ = chosen;
  // With no focus the cursor rests at 1. Otherwise it goes after the text, so a 5-character text
  // puts it at 6.
  cursor_ = chosen ? static_cast<int>(focused()->text.size()) + 1 : 1;
  fresh_ = chosen && line_type::typed(focused()->type);
}

bool LineEditor::move_focus(int step) {
  for (int n = focus_ + step; n >= 1 && n <= static_cast<int>(lines.size()); n += step)
    if (line_type::focusable(lines[static_cast<std::size_t>(n - 1)].type)) {
      focus_on(n);
      return true;
    }
  return false;
}

bool LineEditor::move_cursor(int step) {
  Line* line = focused();
  if (!line || !line_type::typed(line->type)) return false;
  fresh_ = false;
  // A move that hits either end returns false, but it still drops the offer to replace the text.
  const int moved = std::clamp(cursor_ + step, 1, static_cast<int>(line->text.size()) + 1);
  if (moved == cursor_) return false;
  cursor_ = moved;
  return true;
}

bool LineEditor::insert(char16_t c) {
  Line* line = focused();
  if (!line || !line_type::typed(line->type)) return false;
  // The first character typed after focusing clears the whole text before it is inserted.
  if (fresh_) {
    line->text.clear();
    cursor_ = 1;
    fresh_ = false;
  }
  if (static_cast<int>(line->text.size()) >= line->max_length) return false;
  line->text.insert(static_cast<std::size_t>(cursor_ - 1), 1, c);
  ++cursor_;
  return true;
}

bool LineEditor::erase() {
  Line* line = focused();
  if (!line || !line_type::typed(line->type)) return false;
  fresh_ = false;
  if (cursor_ <= 1) return false;
  line->text.erase(static_cast<std::size_t>(cursor_ - 2), 1);
  --cursor_;
  return true;
}

bool LineEditor::change_entry(int step) {
  Line* line = focused();
  if (!line || line->type != line_type::kChoice || line->entries < 1) return false;
  // Entries are 1-based and wrap, and an entry of 0 counts as 1. With 3 entries, entry 3 and step
  // +1 gives (2 + 1 + 3) % 3 + 1 = 1.
  line->entry = (std::max(line->entry, 1) - 1 + step + line->entries) % line->entries + 1;
  return true;
}

void LineEditor::text_changed(int n) {
  if (n != focus_) return;
  cursor_ = static_cast<int>(focused()->text.size()) + 1;
}

void MenuState::move(int step) {
  if (count <= 0) return;
  // The double modulo keeps the result non-negative for a negative step: count 4, cursor 0 and
  // step -1 give ((-1 % 4) + 4) % 4 = 3.
  cursor = ((cursor + step) % count + count) % count;
}

void MenuState::set_count(int n) {
  count = std::max(n, 0);
  cursor = count ? std::clamp(cursor, 0, count - 1) : 0;
  top = std::clamp(top, 0, std::max(count - 1, 0));
}

void MenuState::set_cursor(int n) { cursor = count ? std::clamp(n, 0, count - 1) : 0; }

void MenuState::follow(int rows) {
  if (cursor < top) top = cursor;
  if (cursor >= top + rows) top = cursor - rows + 1;
  // Top is kept so that the last page stays full: with 10 items and 4 rows, top stays within 0..6.
  top = std::clamp(top, 0, std::max(count - rows, 0));
}

}  // namespace phonesim
