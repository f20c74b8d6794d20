// Where everything sits in the window: the status line on top, the phone (display over keypad) on the left, the
// launcher, the task list, the log and the key legend on the right.
#pragma once

#include <cstddef>
#include <vector>

#include "phonesim/window/canvas.h"

namespace phonesim::window {

struct DrawnKey {
  int code;           // phone key number, as the keyboard sends it
  const char* label;  // UTF-8
  Rect rect;
};

struct Layout {
  // The display of the phone families we emulate, until the screens give their own size.
  static constexpr int kDisplayWidth = 132, kDisplayHeight = 176;
  static constexpr int kLine = 16;  // the font's height

  int width = 0, height = 0;
  int scale = 1;
  Rect status;
  Rect display;  // the display's pixels, scaled
  Rect bezel;
  std::vector<DrawnKey> keys;
  Rect launcher, tasks, log, legend;  // panes on the right, each with its heading inside
  // The settings panel, over the launcher, the task list and the log, and below it the log's last lines, where a
  // save and the image's answer to it show.
  Rect settings, log_below_settings;

  // Integer scale for a display of `dw` x `dh` on a desk `desk_height` pixels tall.
  static Layout make(int dw, int dh, int desk_height);
  const DrawnKey* key_at(int x, int y) const;
  // Rows of text a pane holds below its heading.
  static int rows(const Rect& pane) { return pane.h / kLine - 1; }
  // The first of a list's lines shown in `rows` rows: the list scrolls just enough to keep the choice in view.
  static std::size_t first_shown(std::size_t selected, int rows) {
    return selected >= std::size_t(rows) ? selected + 1 - std::size_t(rows) : 0;
  }
  // Rows of the settings panel's lines: below them, two for its message and one for its buttons.
  static constexpr int kSettingsMessageRows = 2;
  int settings_rows() const { return rows(settings) - kSettingsMessageRows - 1; }
};

}  // namespace phonesim::window
