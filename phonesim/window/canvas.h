// The window's picture, drawn in memory each frame and handed to the screen (or to a PNG) whole: no GPU, so the
// window looks the same under a virtual X server as on a desk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonesim {
class Font;
}

namespace phonesim::window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Colours are 0x00RRGGBB, as the display's frame.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

  void fill(const Rect& r, std::uint32_t colour);
  void outline(const Rect& r, std::uint32_t colour);
  // Every source pixel becomes a `scale` x `scale` square at (x, y); nothing is drawn unless it all fits.
  void blit_scaled(const std::uint32_t* source, int width, int height, int x, int y, int scale);
  // UTF-8 text with its top left at (x, y), cut at `right`; the x where it ended. A character the font lacks is
  // drawn as a question mark.
  int text(const Font& font, int x, int y, std::string_view utf8, std::uint32_t colour, int right);

 private:
  Rect clipped(const Rect& r) const;
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// Width in pixels of a UTF-8 text, as Canvas::text advances over it.
int text_width(const Font& font, std::string_view utf8);
// A UTF-8 text in lines at most `width` pixels wide, broken at blanks; a word wider than that has a line of its own.
std::vector<std::string> wrapped(const Font& font, std::string_view utf8, int width);

}  // namespace phonesim::window
