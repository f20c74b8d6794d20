// What the display shows of the top screen and a pop-up, drawn on the canvas.
#include <algorithm>

#include "phonesim/screens/ui.h"

namespace phonesim {

namespace {

// All at alpha 100, so put overwrites instead of blending.
constexpr Rgba kWhite{255, 255, 255, 100};
constexpr Rgba kBlack{0, 0, 0, 100};
constexpr Rgba kBar{32, 48, 96, 100};
constexpr Rgba kFocus{48, 96, 192, 100};
constexpr Rgba kLabel{80, 80, 80, 100};
constexpr Rgba kFolder{0, 64, 160, 100};
constexpr Rgba kFrame{160, 160, 160, 100};

// Check-box codes draw an 11-pixel square from y + 3, with a tick for kCharOn; any other code from
// 1 to 0xFFFF is drawn as its glyph in a 16 by 16 box, and anything else draws nothing.
void draw_picture(Canvas& canvas, int x, int y, int picture, Rgba ink) {
  if (picture == fw::kCharOn || picture == fw::kCharOff) {
    canvas.outline({x, y + 3, x + 10, y + 13}, ink);
    if (picture == fw::kCharOn) {
      canvas.line(x + 2, y + 8, x + 4, y + 11, ink);
      canvas.line(x + 4, y + 11, x + 8, y + 5, ink);
    }
    return;
  }
  if (picture > 0 && picture <= 0xFFFF) canvas.text({x, y, x + 15, y + 15}, std::u16string(1, static_cast<char16_t>(picture)), ink);
}

// A line's text drawn with its pictures and attribute codes; returns the width.
int draw_line_text(Canvas& canvas, Box box, std::u16string_view text, Rgba ink) {
  int x = box.x;
  Rgba colour = ink;
  // Stops once the pen passes the box's right edge.
  for (std::size_t i = 0; i < text.size() && x <= box.x2; ++i) {
    const char16_t c = text[i];
    // The code and the unit after it draw nothing; on black ink (an unfocused row) they turn the
    // rest of the line kFolder, while white focused text stays white.
    if (c == kTextAttribute) {
      ++i;
      if (ink.r == kBlack.r && ink.g == kBlack.g && ink.b == kBlack.b) colour = kFolder;
      continue;
    }
    if (c == fw::kCharOn || c == fw::kCharOff) {
      draw_picture(canvas, x, box.y, c, colour);
      x += 12;
      continue;
    }
    // One character at a time; canvas.text returns its advance.
    x += canvas.text({x, box.y, box.x2, box.y2}, std::u16string_view(&text[i], 1), colour);
  }
  return x - box.x;
}

}  // namespace

void Ui::refresh_rows(Screen& screen) {
  screen.cursor.follow(display::kRows);
  const int first = screen.cursor.top;
  // last is exclusive: top 5 with count 7 gives rows 5 and 6.
  const int last = std::min(first + display::kRows, screen.cursor.count);
  // A static menu's rows come from its item table once; only a dynamic menu's are asked for again as they scroll.
  const bool dynamic = screen.dynamic;
  // The loop condition includes dynamic, so a static menu's rows are never erased; a dynamic row
  // out of view has its text and record released before its entry goes.
  for (auto it = screen.rows.begin(); dynamic && it != screen.rows.end();) {
    if (it->first < first || it->first >= last) {
      if (it->second.ws) release_text(screen, it->second.ws);
      if (it->second.record) release_block(screen, it->second.record);
      it = screen.rows.erase(it);
    } else {
      ++it;
    }
  }
  if (!dynamic || !screen.itemhandler) return;
  for (int n = first; n < last && !screen.closed; ++n) {
    // Creates the row's entry before the handler runs, so row n exists whatever the handler fills
    // in.
    screen.rows[n];
    call(screen, screen.itemhandler, {screen.gui, static_cast<fw::word>(n)});
  }
}

// The canvas keeps the last render; it is redrawn only after dirty_ was set, and the flag is
// cleared first.
void Ui::prepare() {
  if (!dirty_) return;
  dirty_ = false;
  // The copy keeps the Screen alive through the handler calls even if stack_ drops it meanwhile.
  std::shared_ptr<Screen> keep = stack_.empty() ? nullptr : stack_.back();
  if (keep) {
    refresh_title(*keep);
    if (keep->kind == Screen::Kind::menu) refresh_rows(*keep);
  }
  render();
}

void Ui::render() {
  // render_drawn leaves the firmware's clip set, hence the reset here and again before the pop-up.
  canvas_.reset_clip();
  canvas_.fill({0, 0, display::kWidth - 1, display::kHeight - 1}, kWhite);
  std::shared_ptr<Screen> keep = stack_.empty() ? nullptr : stack_.back();
  if (Screen* screen = keep.get()) {
    switch (screen->kind) {
      case Screen::Kind::menu: render_menu(*screen); break;
      case Screen::Kind::input: render_input(*screen); break;
      case Screen::Kind::drawn: render_drawn(*screen); break;
    }
  }
  canvas_.reset_clip();
  if (popup_shown_) render_popup();
}

void Ui::render_chrome(Screen& screen) {
  using namespace display;
  canvas_.fill({0, 0, kWidth - 1, kHeaderHeight - 1}, kBar);
  canvas_.text({2, 1, kWidth - 3, kHeaderHeight - 1}, screen.title, kWhite);
  const int top = kHeight - kSoftHeight;
  canvas_.fill({0, top, kWidth - 1, kHeight - 1}, kBar);
  const Font& font = canvas_.font();
  canvas_.text({2, top + 1, kWidth / 2 - 1, kHeight - 1}, screen.soft[0].text, kWhite);
  const int right = font.width(screen.soft[1].text);
  // Right-aligned with a 2-pixel margin, but never starting left of the middle: width 40 on 128
  // starts at 86, width 100 at 64.
  canvas_.text({std::max(kWidth - 2 - right, kWidth / 2), top + 1, kWidth - 1, kHeight - 1}, screen.soft[1].text, kWhite);
  const int middle = kWidth / 2;
  if (screen.soft[2].picture) {
    // Two stacks of five lines, 9 pixels wide at top + 9 and narrowing to 1, make a diamond
    // centred on the middle.
    for (int d = 0; d < 5; ++d) canvas_.line(middle - 4 + d, top + 9 - d, middle + 4 - d, top + 9 - d, kWhite);
    for (int d = 0; d < 5; ++d) canvas_.line(middle - 4 + d, top + 9 + d, middle + 4 - d, top + 9 + d, kWhite);
  } else if (!screen.soft[2].text.empty()) {
    const int w = font.width(screen.soft[2].text);
    canvas_.text({middle - w / 2, top + 1, middle + w / 2 + 1, kHeight - 1}, screen.soft[2].text, kWhite);
  }
}

void Ui::render_menu(Screen& screen) {
  using namespace display;
  render_chrome(screen);
  // If any row has icons, every row's text starts at 16, so texts line up.
  const bool icons = std::any_of(screen.rows.begin(), screen.rows.end(), [](const auto& r) { return !r.second.icons.empty(); });
  for (int i = 0; i < kRows; ++i) {
    const int n = screen.cursor.top + i;
    if (n >= screen.cursor.count) break;
    const int y = kHeaderHeight + i * kRowHeight;
    const bool focused = n == screen.cursor.cursor;
    if (focused) canvas_.fill({0, y, kWidth - 1, y + kRowHeight - 1}, kFocus);
    const Rgba ink = focused ? kWhite : kBlack;
    auto row = screen.rows.find(n);
    // A row not fetched yet shows only its focus bar.
    if (row == screen.rows.end()) continue;
    const MenuRow& r = row->second;
    if (r.icon >= 0 && r.icon < static_cast<int>(r.icons.size())) draw_picture(canvas_, 2, y, r.icons[static_cast<std::size_t>(r.icon)], ink);
    draw_line_text(canvas_, {icons ? 16 : 2, y, kWidth - 5, y + kRowHeight - 1}, r.text, ink);
  }
  // A list longer than the screen shows where the rows in view lie in it.
  if (screen.cursor.count > kRows) {
    const int track = kRows * kRowHeight;
    // The thumb covers the share kRows / count of the track, at least 4 pixels; at top 0 it starts
    // at the track's top, at top = count - kRows it ends at its bottom.
    const int thumb = std::max(track * kRows / screen.cursor.count, 4);
    const int at = kHeaderHeight + (track - thumb) * screen.cursor.top / (screen.cursor.count - kRows);
    canvas_.fill({kWidth - 3, kHeaderHeight, kWidth - 1, kHeaderHeight + track - 1}, {208, 208, 208, 100});
    canvas_.fill({kWidth - 3, at, kWidth - 1, at + thumb - 1}, kBar);
  }
}

int Ui::first_line(Screen& screen) {
  // The lines shown follow the focus, with the label above a focused value line in view.
  const int focus = screen.lines.focus();
  const int count = static_cast<int>(screen.lines.lines.size());
  int& top = screen.line_top;
  // Lines count from 1, and focus 0 means none; focus 5 with top 5 moves top to 4 so the label
  // above shows.
  if (focus && focus - 1 < top) top = std::max(focus - 1, 1);
  if (focus && focus >= top + display::kRows) top = focus - display::kRows + 1;
  // top never passes count - kRows + 1, so the last page is full when there are enough lines.
  top = std::clamp(top, 1, std::max(count - display::kRows + 1, 1));
  return top;
}

void Ui::render_input(Screen& screen) {
  using namespace display;
  render_chrome(screen);
  LineEditor& lines = screen.lines;
  const int count = static_cast<int>(lines.lines.size());
  const int first = first_line(screen);
  for (int i = 0; i < kRows && first + i <= count; ++i) {
    const int n = first + i;
    const Line& line = *lines.line(n);
    const int y = kHeaderHeight + i * kRowHeight;
    const bool focused = n == lines.focus();
    if (focused) canvas_.fill({0, y, kWidth - 1, y + kRowHeight - 1}, kFocus);
    else if (line_type::focusable(line.type)) canvas_.outline({1, y, kWidth - 2, y + kRowHeight - 1}, kFrame);
    const Rgba ink = focused ? kWhite : line.type == line_type::kLabel ? kLabel : kBlack;
    // A choice line is inset to leave room for the < and > drawn at its ends.
    const int x = line.type == line_type::kChoice ? 10 : 3;
    const int right = line.type == line_type::kChoice ? kWidth - 11 : kWidth - 4;
    std::u16string_view text = line.text;
    const bool editing = focused && line_type::typed(line.type);
    if (editing) {
      // A text wider than its line scrolls so that the cursor stays in view.
      const Font& font = canvas_.font();
      std::size_t skip = 0;
      // The editor's cursor counts from 1, so before is the number of characters in front of it.
      const auto before = static_cast<std::size_t>(lines.cursor() - 1);
      while (skip < before && font.width(text.substr(skip, before - skip)) > right - x - 1) ++skip;
      // skip is how many leading characters were dropped until the text before the cursor fits in
      // right - x - 1 pixels.
      text = text.substr(skip);
      const int cx = x + font.width(text.substr(0, before - skip));
      // The cursor is drawn before the text, in white like the focused text over it.
      canvas_.line(cx, y + 1, cx, y + kRowHeight - 2, kWhite);
    }
    draw_line_text(canvas_, {x, y, right, y + kRowHeight - 1}, text, ink);
    if (line.type == line_type::kChoice) {
      canvas_.text({2, y, 9, y + kRowHeight - 1}, u"<", ink);
      canvas_.text({kWidth - 10, y, kWidth - 2, y + kRowHeight - 1}, u">", ink);
    }
  }
}

void Ui::render_drawn(Screen& screen) {
  // The canvas leads the record in every layout; a record gone from memory draws nothing.
  const auto* area = reinterpret_cast<const fw::Rect*>(phone_.memory().host(screen.drawn, sizeof(fw::Rect)));
  if (!area) return;
  // The firmware's rectangle, clamped to the display by set_clip, bounds what draw paints.
  canvas_.set_clip({area->x, area->y, area->x2, area->y2});
  // Emptied so the dump shows only the texts of this draw.
  screen.drawn_texts.clear();
  // drawing_ points at the screen only while its draw method runs.
  drawing_ = &screen;
  call_method(screen, [](const auto& methods) { return methods.draw; });
  drawing_ = nullptr;
}

void Ui::render_popup() {
  using namespace display;
  // Starts with one empty row, which an empty text leaves as the only row.
  std::vector<std::u16string> rows(1);
  const Font& font = canvas_.font();
  const int inner = kWidth - 20;
  // Rows break at line feeds, and between words where a row is full; a word wider than a row is cut.
  std::size_t start = 0;
  // <= gives a text ending in a space or line feed one more pass with an empty word.
  while (start <= popup_text_.size()) {
    std::size_t end = popup_text_.find_first_of(u" \n", start);
    if (end == std::u16string::npos) end = popup_text_.size();
    const std::u16string word = popup_text_.substr(start, end - start);
    std::u16string& row = rows.back();
    const std::u16string joined = row.empty() ? word : row + u" " + word;
    // A word goes into an empty row even when too wide; the loop below then cuts it.
    if (font.width(joined) <= inner || row.empty()) {
      row = joined;
    } else {
      rows.push_back(word);
    }
    while (font.width(rows.back()) > inner) {
      std::u16string& last = rows.back();
      std::size_t fit = 0;
      while (fit < last.size() && font.width(std::u16string_view(last).substr(0, fit + 1)) <= inner) ++fit;
      // At least one character stays per row, so each cut shortens what is left.
      std::u16string rest = last.substr(std::max<std::size_t>(fit, 1));
      last.resize(std::max<std::size_t>(fit, 1));
      rows.push_back(rest);
    }
    // A line feed starts a new row after the word before it.
    if (end < popup_text_.size() && popup_text_[end] == u'\n') rows.emplace_back();
    start = end + 1;
  }
  // 16 pixels per row plus 4 above and 4 below.
  const int height = static_cast<int>(rows.size()) * Font::kHeight + 8;
  // Centred; a pop-up taller than the display starts at the top.
  const int y = std::max((kHeight - height) / 2, 0);
  canvas_.fill({6, y, kWidth - 7, y + height}, {255, 255, 224, 100});
  canvas_.outline({6, y, kWidth - 7, y + height}, kBlack);
  for (std::size_t i = 0; i < rows.size(); ++i)
    canvas_.text({10, y + 4 + static_cast<int>(i) * Font::kHeight, kWidth - 9, y + height}, rows[i], kBlack);
}

Screens::Frame Ui::frame() {
  prepare();
  // The pointer is into canvas_'s own pixel storage.
  return {canvas_.width(), canvas_.height(), canvas_.pixels().data()};
}

bool Ui::shot(const std::string& png_path) {
  prepare();
  return canvas_.write_png(png_path);
}

}  // namespace phonesim
