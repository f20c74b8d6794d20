/*
 * Computes every rectangle of the window from the display size and the desk height. Layout::make
 * first picks a scale, then places the bezel and display, the keypad grid under them and the
 * right-hand panes. The legend is anchored to the bottom, and the log takes whatever height is
 * left between the task list and the legend. key_at maps a click to a drawn key.
 */
#include "phonesim/window/layout.h"

#include <algorithm>

#include "frame/services_screens.h"

namespace phonesim::window {

namespace {

constexpr int kMargin = 12;
constexpr int kStatusHeight = 22;
constexpr int kBezel = 10;
constexpr int kKeyHeight = 32;
constexpr int kKeyGap = 6;
constexpr int kPaneWidth = 540;  // about 67 characters of the font
constexpr int kLegendRows = 6;
constexpr int kLogRowsBelowSettings = 6;

struct KeyPlace {
  int code;
  const char* label;
  int row, column;
};

// The keypad as a feature phone has it: soft keys beside the joystick, the call keys below them, then the digits.
constexpr KeyPlace kKeypad[] = {
    {fw::kKeyLeftSoft, "—", 0, 0}, {fw::kKeyUp, "▲", 0, 1},       {fw::kKeyRightSoft, "—", 0, 2},
    {fw::kKeyLeft, "◀", 1, 0},     {fw::kKeyEnter, "OK", 1, 1},    {fw::kKeyRight, "▶", 1, 2},
    {fw::kKeyGreen, "Call", 2, 0}, {fw::kKeyDown, "▼", 2, 1},      {fw::kKeyRed, "End", 2, 2},
    {'1', "1", 3, 0},              {'2', "2 abc", 3, 1},           {'3', "3 def", 3, 2},
    {'4', "4 ghi", 4, 0},          {'5', "5 jkl", 4, 1},           {'6', "6 mno", 4, 2},
    {'7', "7 pqrs", 5, 0},         {'8', "8 tuv", 5, 1},           {'9', "9 wxyz", 5, 2},
    {'*', "*", 6, 0},              {'0', "0 +", 6, 1},             {'#', "#", 6, 2},
};
constexpr int kKeypadRows = 7;

}  // namespace

Layout Layout::make(int dw, int dh, int desk_height) {
  Layout l;
  // The largest scale whose window still fits the desk, at least 2 to stay readable.
  l.scale = 2;
  // The fixed height is 22 + 24 + 20 + 7 × 38 + 12 = 344. For a 176-pixel display, scale 3 needs a
  // desk of at least 952 pixels and scale 4 at least 1128. The scale never passes 4 and stays 2
  // even on a shorter desk.
  const int fixed = kStatusHeight + 2 * kMargin + 2 * kBezel + kKeypadRows * (kKeyHeight + kKeyGap) + kMargin;
  while (l.scale < 4 && fixed + dh * (l.scale + 1) <= desk_height - 80) ++l.scale;

  const int phone_width = dw * l.scale + 2 * kBezel;
  l.bezel = {kMargin, kStatusHeight + kMargin, phone_width, dh * l.scale + 2 * kBezel};
  l.display = {l.bezel.x + kBezel, l.bezel.y + kBezel, dw * l.scale, dh * l.scale};

  // Three keys and two gaps fill the phone's width: at scale 2 with a width of 132, (284 - 12) / 3
  // = 90 pixels a key.
  const int key_width = (phone_width - 2 * kKeyGap) / 3;
  const int keys_top = l.bezel.y + l.bezel.h + kMargin;
  for (const KeyPlace& k : kKeypad)
    l.keys.push_back({k.code, k.label,
                      {l.bezel.x + k.column * (key_width + kKeyGap), keys_top + k.row * (kKeyHeight + kKeyGap),
                       key_width, kKeyHeight}});

  l.width = l.bezel.x + phone_width + 2 * kMargin + kPaneWidth + kMargin;
  // The window is never less than 640 pixels tall, even when the phone is shorter.
  l.height = std::max(keys_top + kKeypadRows * (kKeyHeight + kKeyGap) + kMargin, 640);
  l.status = {0, 0, l.width, kStatusHeight};

  const int pane_x = l.bezel.x + phone_width + 2 * kMargin;
  const int top = kStatusHeight + kMargin;
  const int bottom = l.height - kMargin;
  l.legend = {pane_x, bottom - (kLegendRows + 1) * kLine, kPaneWidth, (kLegendRows + 1) * kLine};
  l.launcher = {pane_x, top, kPaneWidth, 13 * kLine};
  l.tasks = {pane_x, l.launcher.y + l.launcher.h + kMargin, kPaneWidth, 7 * kLine};
  // The log's height is the room left between the task list and the legend.
  l.log = {pane_x, l.tasks.y + l.tasks.h + kMargin, kPaneWidth, l.legend.y - kMargin - (l.tasks.y + l.tasks.h + kMargin)};
  const int log_below_height = (kLogRowsBelowSettings + 1) * kLine;
  // This takes the bottom seven lines of the log's rectangle.
  l.log_below_settings = {pane_x, l.log.y + l.log.h - log_below_height, kPaneWidth, log_below_height};
  // The settings panel runs from the top down to just above those lines.
  l.settings = {pane_x, top, kPaneWidth, l.log_below_settings.y - kMargin - top};
  return l;
}

const DrawnKey* Layout::key_at(int x, int y) const {
  for (const DrawnKey& key : keys)
    if (key.rect.contains(x, y)) return &key;
  return nullptr;
}

}  // namespace phonesim::window
