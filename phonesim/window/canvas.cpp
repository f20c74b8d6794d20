/*
 * Draws into the canvas's in-memory pixel array. Rectangles are clipped to the canvas before they
 * are filled, a scaled blit refuses anything that does not fit whole, and text is drawn glyph by
 * glyph from the font's bitmap rows. text_width measures text, and wrapped uses it to decide where
 * lines break.
 */
#include "phonesim/window/canvas.h"

#include <algorithm>

#include "phonesim/core/codepages.h"
#include "phonesim/screens/font.h"

namespace phonesim::window {

// A rect wholly outside the canvas clips to zero size: {-10, 0, 5, 5} gives x0 = 0 and x1 = -5, so
// its width is 0 and fill draws nothing.
Rect Canvas::clipped(const Rect& r) const {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Canvas::fill(const Rect& r, std::uint32_t colour) {
  const Rect c = clipped(r);
  for (int y = c.y; y < c.y + c.h; ++y)
    std::fill_n(pixels_.begin() + std::ptrdiff_t(y) * width_ + c.x, c.w, colour);
}

void Canvas::outline(const Rect& r, std::uint32_t colour) {
  fill({r.x, r.y, r.w, 1}, colour);
  fill({r.x, r.y + r.h - 1, r.w, 1}, colour);
  fill({r.x, r.y, 1, r.h}, colour);
  fill({r.x + r.w - 1, r.y, 1, r.h}, colour);
}

void Canvas::blit_scaled(const std::uint32_t* source, int width, int height, int x, int y, int scale) {
  // Unlike fill, which clips, a blit that would cross any edge draws nothing at all.
  if (!source || x < 0 || y < 0 || x + width * scale > width_ || y + height * scale > height_) return;
  for (int sy = 0; sy < height; ++sy) {
    std::uint32_t* row = &pixels_[std::size_t(y + sy * scale) * width_ + x];
    for (int sx = 0; sx < width; ++sx) std::fill_n(row + sx * scale, scale, source[std::size_t(sy) * width + sx]);
    // Each source row is widened once into the first destination row, then copied to the scale - 1
    // rows below it; with scale 3, a 2x1 source becomes a 6x3 block.
    for (int k = 1; k < scale; ++k) std::copy_n(row, width * scale, row + std::ptrdiff_t(k) * width_);
  }
}

int Canvas::text(const Font& font, int x, int y, std::string_view utf8, std::uint32_t colour, int right) {
  right = std::min(right, width_);
  for (char16_t c : utf8_to_utf16(utf8)) {
    const Font::Glyph* glyph = &font.glyph(c);
    if (!glyph->width) glyph = &font.glyph(u'?');
    // With no question mark either the character keeps its blank room, as text_width counts it.
    const int advance = glyph->width ? glyph->width : font.advance(c);
    // Text stops at the first character that would cross right, which is capped at the canvas
    // width, so no glyph is drawn in part.
    if (x + advance > right) break;
    for (int row = 0; row < Font::kHeight; ++row) {
      const int py = y + row;
      if (py < 0 || py >= height_) continue;
      for (int col = 0; col < glyph->width; ++col)
        if (x + col >= 0 && (glyph->rows[row] >> (15 - col) & 1)) pixels_[std::size_t(py) * width_ + x + col] = colour;
    }
    x += advance;
  }
  return x;
}

int text_width(const Font& font, std::string_view utf8) {
  int total = 0;
  for (char16_t c : utf8_to_utf16(utf8)) {
    const Font::Glyph& glyph = font.glyph(c);
    total += glyph.width ? glyph.width : font.advance(u'?');
  }
  return total;
}

std::vector<std::string> wrapped(const Font& font, std::string_view utf8, int width) {
  std::vector<std::string> lines;
  std::string line;
  while (!utf8.empty()) {
    const std::size_t blank = utf8.find(' ');
    const std::string_view word = utf8.substr(0, blank);
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    // An empty line always takes the next word, which is why a word wider than width still gets a
    // line of its own.
    if (!line.empty() && text_width(font, longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    // Consecutive blanks give empty words, so extra blanks are kept inside a line.
    utf8.remove_prefix(blank == std::string_view::npos ? utf8.size() : blank + 1);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace phonesim::window
