// Drawing the window's frame: everything is redrawn each frame into the canvas, which costs well under a
// millisecond at these sizes and keeps the drawing free of state.
#include <algorithm>

#include "frame/services_screens.h"
#include "phonesim/core/codepages.h"
#include "phonesim/window/window.h"

namespace phonesim::window {

namespace {

constexpr std::uint32_t kBackground = 0x1E2226, kBezel = 0x0C0E10, kDark = 0x2C333A;
constexpr std::uint32_t kKey = 0x3C444D, kKeyHeld = 0xE0A030, kKeyEdge = 0x59636E;
// The call keys in the colours a phone gives them.
constexpr std::uint32_t kKeyGreen = 0x2E6B3A, kKeyRed = 0x8A2E2E;
constexpr std::uint32_t kText = 0xE8E8E8, kDim = 0x9AA4AE, kHeading = 0x80C0FF, kPopup = 0xFFD060;
constexpr std::uint32_t kFault = 0xFF7060, kSelected = 0x3A5470, kField = 0x46515C;
// An unlit display before the screens draw anything.
constexpr std::uint32_t kBlankDisplay = 0x8F9A80;

constexpr const char* kLegend[] = {
    "F1 or -, F2 or + soft keys; arrows; Enter OK; Shift+8 *, Shift+3 #",
    "Home the green key, End or Escape the red key",
    "F3 call; F4 profile; F5/F6 battery; F7/F8 load; F9 clock; F10 card",
    "F12 picture of the window, Shift+F12 of the display; click a status",
    "Ctrl+Up/Down choose, Ctrl+Enter or a click starts; Ctrl+R rescans",
    "Ctrl+L starts rebuilt images anew; Ctrl+S settings; Ctrl+Q closes",
};

const char* call_name(Devices::Call call) {
  switch (call) {
    case Devices::Call::ringing: return "ringing";
    case Devices::Call::active: return "active";
    default: return "none";
  }
}

// The log line's event word: the second word.
std::uint32_t log_colour(const std::string& line) {
  const auto space = line.find(' ');
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (rest.rfind("popup ", 0) == 0) return kPopup;
  if (rest.rfind("fault ", 0) == 0 || rest.rfind("leak ", 0) == 0) return kFault;
  if (rest.rfind("window ", 0) == 0) return kDim;
  return kText;
}

void heading(Canvas& c, const Font& font, const Rect& pane, const std::string& text) {
  c.text(font, pane.x, pane.y, text, kHeading, pane.x + pane.w);
}

}  // namespace

void Window::draw() {
  canvas_->fill({0, 0, canvas_->width(), canvas_->height()}, kBackground);
  draw_status();
  draw_phone();
  draw_panes();
}

void Window::draw_status() {
  Canvas& c = *canvas_;
  const Rect& bar = layout_.status;
  c.fill(bar, kDark);
  const int y = bar.y + (bar.h - Layout::kLine) / 2;
  // `text` returns the x just past what it drew, which chains the tick and each field along the
  // bar.
  int x = c.text(font_, bar.x + 8, y, "tick " + std::to_string(phone_.scheduler.now()), kText, bar.w);
  const Devices& d = phone_.devices;
  const std::pair<Field, std::string> shown[] = {
      {Field::profile, "profile " + std::to_string(d.profile)},
      {Field::battery, "battery " + std::to_string(d.battery) + "%"},
      {Field::load, "load " + std::to_string(d.load) + "%"},
      {Field::clock, std::string("clock ") + (d.clock_high ? "high" : "low")},
      {Field::call, std::string("call ") + call_name(d.call)},
      {Field::card, std::string("card ") + (!phone_.disks.has_card() ? "none" : phone_.disks.card_in() ? "in" : "out")},
  };
  // Rebuilt every frame, so a click is matched against the boxes drawn in the last frame, not
  // stale ones.
  fields_.clear();
  for (const auto& [field, text] : shown) {
    x += 14;
    // Each field gets a 14-pixel gap before it and a box reaching 4 pixels past its text on either
    // side.
    const Rect box{x - 4, bar.y + 2, text_width(font_, text) + 8, bar.h - 4};
    // A ringing call's box takes the held-key colour so it stands out.
    c.fill(box, field == Field::call && d.call == Devices::Call::ringing ? kKeyHeld : kField);
    x = c.text(font_, x, y, text, kText, bar.w);
    fields_[field] = box;
  }
}

void Window::draw_phone() {
  Canvas& c = *canvas_;
  c.fill(layout_.bezel, kBezel);
  const Rect& d = layout_.display;
  Screens::Frame frame{0, 0, nullptr};
  // With no screens, `frame` keeps its null pixels and the display is filled blank.
  if (phone_.screens()) frame = phone_.screens()->frame();
  // The frame is drawn only when, at the layout's scale, it exactly fills the display rect; any
  // other size falls back to the unlit colour.
  if (frame.pixels && frame.width * layout_.scale == d.w && frame.height * layout_.scale == d.h)
    c.blit_scaled(frame.pixels, frame.width, frame.height, d.x, d.y, layout_.scale);
  else
    c.fill(d, kBlankDisplay);

  for (const DrawnKey& key : layout_.keys) {
    // A drawn key lights up when any held source, a keyboard scancode or the mouse, holds its
    // code, so two sources on one key light it once.
    const bool held = std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.second.code == key.code; });
    // Held colour overrides these; every key other than green and red gets the plain key colour.
    const std::uint32_t colour = key.code == fw::kKeyGreen ? kKeyGreen : key.code == fw::kKeyRed ? kKeyRed : kKey;
    c.fill(key.rect, held ? kKeyHeld : colour);
    c.outline(key.rect, kKeyEdge);
    const int w = text_width(font_, key.label);
    // The label is centred in the key; on a held key it is drawn dark against the light fill.
    c.text(font_, key.rect.x + (key.rect.w - w) / 2, key.rect.y + (key.rect.h - Layout::kLine) / 2, key.label,
           held ? kBezel : kText, key.rect.x + key.rect.w);
  }
}

void Window::draw_panes() {
  Canvas& c = *canvas_;
  const int line = Layout::kLine;
  const Rect& k = layout_.legend;
  heading(c, font_, k, "Keys");
  int y = k.y + line;
  for (const char* text : kLegend) {
    c.text(font_, k.x + 4, y, text, kDim, k.x + k.w);
    y += line;
  }
  // While the settings panel is open it takes the place of the launcher and task list, and the log
  // moves to its own rect below the panel.
  if (settings_panel_.is_open()) {
    draw_settings_panel();
    return draw_log(layout_.log_below_settings);
  }

  const Rect& l = layout_.launcher;
  heading(c, font_, l, "Start (" + phone_.options().elf_dir + ")");
  const std::size_t rows = std::size_t(Layout::rows(l));
  const std::size_t first = first_shown_entry();
  for (std::size_t i = first; i < entries_.size() && i < first + rows; ++i) {
    // Rows start one line below the heading, so the entry at `first` sits right under it.
    const int y = l.y + int(i - first + 1) * line;
    if (i == selected_) c.fill({l.x, y, l.w, line}, kSelected);
    c.text(font_, l.x + 4, y, entries_[i].label(), kText, l.x + l.w);
  }
  if (entries_.empty()) c.text(font_, l.x + 4, l.y + line, "no images", kDim, l.x + l.w);

  const Rect& t = layout_.tasks;
  if (rebuilt_.empty()) {
    heading(c, font_, t, "Tasks");
  } else {
    std::string names;
    // Names are joined by ", " in the set's sorted order.
    for (const std::string& name : rebuilt_) names += (names.empty() ? "" : ", ") + name;
    c.text(font_, t.x, t.y, "Tasks: " + names + " rebuilt, Ctrl+L reloads", kPopup, t.x + t.w);
  }
  y = t.y + line;
  for (const Task& task : phone_.tasks.all()) {
    // Stops before a row that would cross the pane's bottom edge; the remaining tasks are not
    // shown.
    if (y + line > t.y + t.h) break;
    c.text(font_, t.x + 4, y, std::to_string(task.id) + "  " + utf16_to_utf8(task.name), kText, t.x + t.w);
    y += line;
  }

  draw_log(layout_.log);
}

void Window::draw_log(const Rect& g) {
  Canvas& c = *canvas_;
  const int line = Layout::kLine;
  heading(c, font_, g, "Log");
  const std::size_t shown = std::min(log_lines_.size(), std::size_t(Layout::rows(g)));
  int y = g.y + line;
  for (std::size_t i = log_lines_.size() - shown; i < log_lines_.size(); ++i, y += line)
    c.text(font_, g.x + 4, y, log_lines_[i], log_colour(log_lines_[i]), g.x + g.w);
}

void Window::draw_settings_panel() {
  Canvas& c = *canvas_;
  const int line = Layout::kLine;
  const SettingsPanel& panel = settings_panel_;
  const Rect& p = layout_.settings;
  heading(c, font_, p, panel.title());

  const std::vector<SettingsPanel::Line> lines = panel.lines();
  const std::size_t rows = std::size_t(layout_.settings_rows());
  // The window of rows scrolls so the panel's selected line stays visible.
  const std::size_t first = Layout::first_shown(panel.selected(), int(rows));
  for (std::size_t i = first; i < lines.size() && i < first + rows; ++i) {
    const SettingsPanel::Line& shown = lines[i];
    const int y = p.y + int(i - first + 1) * line;
    if (i == panel.selected()) c.fill({p.x, y, p.w, line}, kSelected);
    // Indexed by the look's value, so this order must follow the order of SettingsPanel::Look.
    static constexpr std::uint32_t kLooks[] = {kText, kHeading, kText, kPopup};  // by SettingsPanel::Look
    // Each indent level shifts the text 16 pixels right.
    c.text(font_, p.x + 4 + 16 * shown.indent, y, shown.text, kLooks[int(shown.look)], p.x + p.w);
  }

  // The message always starts below the full row area, even when fewer lines are filled, so it and
  // the buttons keep a fixed place.
  int y = p.y + int(rows + 1) * line;
  const std::vector<std::string> message = wrapped(font_, panel.message(), p.w - 4);
  // Wrapped lines beyond kSettingsMessageRows are dropped.
  for (std::size_t i = 0; i < message.size() && i < Layout::kSettingsMessageRows; ++i)
    c.text(font_, p.x + 4, y + int(i) * line, message[i], panel.message_is_fault() ? kFault : kDim, p.x + p.w);
  y += Layout::kSettingsMessageRows * line;
  auto button = [&](int x, const char* text) {
    const Rect box{x, y, text_width(font_, text) + 8, line};
    c.fill(box, kField);
    c.text(font_, x + 4, y, text, kText, p.x + p.w);
    return box;
  };
  // The button rects are kept so a click can be matched against where they were drawn.
  panel_enter_ = button(p.x + 4, panel.enter_name());
  panel_back_ = button(panel_enter_.x + panel_enter_.w + 12, panel.back_name());
  c.text(font_, panel_back_.x + panel_back_.w + 12, y, "arrows, typing; Ctrl+S closes", kDim, p.x + p.w);
}

}  // namespace phonesim::window
