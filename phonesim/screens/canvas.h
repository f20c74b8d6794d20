// The display's pixels and what the firmware draws on them: filled and outlined rectangles, lines, one-bit
// pictures and text in the display font, each clipped to the display and to a box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "phonesim/screens/font.h"

namespace phonesim {

// A colour as the firmware passes it: red, green, blue and an alpha from 0 (transparent) to 100 (opaque).
struct Rgba {
  std::uint8_t r, g, b, a;
};

struct Box {
  int x, y, x2, y2;  // both corners inside
};

class Canvas {
 public:
  Canvas(int width, int height, const Font& font);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

  // Drawing stays inside the clip box (and the display).
  void set_clip(Box clip);
  void reset_clip() { clip_ = {0, 0, width_ - 1, height_ - 1}; }

  void fill(Box box, Rgba colour);
  void outline(Box box, Rgba colour);
  // Rounded corners of rx by ry pixels are left out of the outline and the fill.
  void round_rect(Box box, int rx, int ry, Rgba pen, Rgba brush);
  void line(int x, int y, int x2, int y2, Rgba colour);
  void pixel(int x, int y, Rgba colour);
  // Rows of whole bytes, most significant bit leftmost; set bits in ink, clear ones in paper.
  void bitmap(int x, int y, int w, int h, const std::uint8_t* rows, Rgba ink, Rgba paper);
  // Text from the box's top left corner, cut at its edges; returns the width drawn.
  int text(Box box, std::u16string_view text, Rgba ink);
  const Font& font() const { return font_; }

  // The display as an 8-bit RGB PNG; false when the file cannot be written.
  bool write_png(const std::string& path) const;

 private:
  bool inside(int x, int y) const { return x >= clip_.x && x <= clip_.x2 && y >= clip_.y && y <= clip_.y2; }
  void put(int x, int y, Rgba colour);

  int width_, height_;
  const Font& font_;
  std::vector<std::uint32_t> pixels_;
  Box clip_;
};

}  // namespace phonesim
