// The top screen as text for `dump screen`, which the scenarios compare line by line.
#include <algorithm>

#include "phonesim/core/codepages.h"
#include "phonesim/screens/ui.h"

namespace phonesim {

namespace {

// A menu or line text as the dump shows it: pictures as check boxes, attribute codes left out.
std::string shown(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The code and the unit after it are dropped, as on the display.
    if (text[i] == kTextAttribute) {
      ++i;
    } else if (text[i] == fw::kCharOn) {
      out += u"[x]";
    } else if (text[i] == fw::kCharOff) {
      out += u"[ ]";
    } else {
      out += text[i];
    }
  }
  return utf16_to_utf8(out);
}

}  // namespace

std::vector<std::string> Ui::dump_body(Screen& screen) {
  std::vector<std::string> out;
  // Unfocused rows get two spaces, so all texts line up.
  auto mark = [](bool focused) { return std::string(focused ? "> " : "  "); };
  if (screen.kind == Screen::Kind::menu) {
    for (int i = 0; i < display::kRows; ++i) {
      const int n = screen.cursor.top + i;
      // Only rows in view, the same window render_menu draws.
      if (n >= screen.cursor.count) break;
      auto row = screen.rows.find(n);
      std::string text = mark(n == screen.cursor.cursor);
      // A row not fetched yet is dumped as its marker alone.
      if (row != screen.rows.end()) {
        const MenuRow& r = row->second;
        // Icon 0 is left out; the rest go through shown, so check boxes read [x] or [ ].
        if (r.icon >= 0 && r.icon < static_cast<int>(r.icons.size()) && r.icons[static_cast<std::size_t>(r.icon)])
          text += shown(std::u16string(1, static_cast<char16_t>(r.icons[static_cast<std::size_t>(r.icon)]))) + " ";
        text += shown(r.text);
      }
      out.push_back(text);
    }
  } else if (screen.kind == Screen::Kind::input) {
    LineEditor& lines = screen.lines;
    const int count = static_cast<int>(lines.lines.size());
    // The same first line as the display, so dump and display show the same lines.
    const int first = first_line(screen);
    const int last = std::min(first + display::kRows - 1, count);
    for (int n = first; n <= last; ++n) {
      const Line& line = *lines.line(n);
      const Line* next = n < last ? lines.line(n + 1) : nullptr;
      // A label followed by a focusable line becomes "label = value", marked by the value's focus;
      // both are consumed. A label on the last line in view stands alone.
      if (line.type == line_type::kLabel && next && line_type::focusable(next->type)) {
        out.push_back(mark(n + 1 == lines.focus()) + shown(line.text) + " = " + shown(next->text));
        ++n;
      } else {
        out.push_back(mark(n == lines.focus()) + shown(line.text));
      }
    }
  } else {
    // Texts collected during the last draw; none is marked focused.
    for (const auto& text : screen.drawn_texts) out.push_back(mark(false) + shown(text));
  }
  return out;
}

void Ui::dump(Log& log) {
  // Brings the screen up to date first, so the dump matches what is shown.
  prepare();
  Screen* screen = top();
  if (!screen) {
    // With no screen, fixed lines with an empty title and soft keys.
    log.raw("| none \"\"");
    log.raw("| soft \"\" \"\"");
    return;
  }
  log.raw(std::string("| ") + kind_name(screen->kind) + " " + quoted(utf16_to_utf8(screen->title)));
  for (const auto& line : dump_body(*screen)) log.raw("| " + line);
  // Only the first two soft keys are dumped.
  log.raw("| soft " + quoted(utf16_to_utf8(screen->soft[0].text)) + " " + quoted(utf16_to_utf8(screen->soft[1].text)));
}

}  // namespace phonesim
