/*
 * Keeps the display as one 0x00RRGGBB word per pixel, row after row, starting all white, and draws
 * into it through a clip box that set_clip keeps inside the display. Every drawing call ends in
 * put, either directly from fill and line or through pixel, which drops transparent colours and
 * points outside the clip. put overwrites at alpha 100 and blends below it. text narrows the clip
 * to its box for the glyphs and then restores it, and write_png hands the pixel words to the PNG
 * writer.
 */
#include "phonesim/screens/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "phonesim/screens/png.h"

namespace phonesim {

namespace {
// Alphas at or above this replace the pixel; lower ones weigh the blend in put.
constexpr int kOpaque = 100;  // the firmware's full alpha
}

Canvas::Canvas(int width, int height, const Font& font)
    : width_(width), height_(height), font_(font), pixels_(static_cast<std::size_t>(width * height), 0xFFFFFF) {
  // Runs after width_ and height_ are set, so the first clip is the whole display.
  reset_clip();
}

void Canvas::set_clip(Box clip) {
  // Clamped only to the display, not to the old clip: {-5, 10, 200, 20} on a 128-wide display
  // becomes {0, 10, 127, 20}; a box whose corners cross leaves nothing inside.
  clip_ = {std::max(clip.x, 0), std::max(clip.y, 0), std::min(clip.x2, width_ - 1), std::min(clip.y2, height_ - 1)};
}

void Canvas::put(int x, int y, Rgba c) {
  // No bounds check: callers pass only points already tested against the clip.
  std::uint32_t& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
  if (c.a >= kOpaque) {
    p = static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
    return;
  }
  // A per-channel weighted average in percent: over 255 on under 0 at alpha 50 gives (12750 + 0) /
  // 100 = 127.
  auto mix = [&](std::uint32_t under, std::uint8_t over) {
    return (over * c.a + under * (kOpaque - c.a)) / kOpaque;
  };
  p = mix(p >> 16 & 0xFF, c.r) << 16 | mix(p >> 8 & 0xFF, c.g) << 8 | mix(p & 0xFF, c.b);
}

void Canvas::pixel(int x, int y, Rgba colour) {
  if (colour.a && inside(x, y)) put(x, y, colour);
}

void Canvas::fill(Box b, Rgba colour) {
  if (!colour.a) return;
  // The box cut to the clip; a box wholly outside gives x0 > x1 or y0 > y1 and no loop runs.
  const int x0 = std::max(b.x, clip_.x), x1 = std::min(b.x2, clip_.x2);
  const int y0 = std::max(b.y, clip_.y), y1 = std::min(b.y2, clip_.y2);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) put(x, y, colour);
}

void Canvas::outline(Box b, Rgba colour) {
  line(b.x, b.y, b.x2, b.y, colour);
  line(b.x, b.y2, b.x2, b.y2, colour);
  line(b.x, b.y, b.x, b.y2, colour);
  line(b.x2, b.y, b.x2, b.y2, colour);
}

void Canvas::round_rect(Box b, int rx, int ry, Rgba pen, Rgba brush) {
  // A corner is cut where a pixel lies outside the ellipse quadrant of rx by ry.
  auto in_corner = [&](int x, int y) {
    const int dx = x < b.x + rx ? b.x + rx - x : x > b.x2 - rx ? x - (b.x2 - rx) : 0;
    const int dy = y < b.y + ry ? b.y + ry - y : y > b.y2 - ry ? y - (b.y2 - ry) : 0;
    if (!dx || !dy || !rx || !ry) return false;
    // The ellipse test dx²/rx² + dy²/ry² > 1, multiplied out to stay in integers: with rx = ry =
    // 3, dx = dy = 2 gives 72 ≤ 81 (kept), dx = 3, dy = 1 gives 90 > 81 (cut).
    return dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry;
  };
  for (int y = b.y; y <= b.y2; ++y)
    for (int x = b.x; x <= b.x2; ++x) {
      if (in_corner(x, y)) continue;
      // A pixel beside a cut one takes the pen, so the outline follows the curve of each corner.
      const bool edge = x == b.x || x == b.x2 || y == b.y || y == b.y2 || in_corner(x - 1, y) ||
                        in_corner(x + 1, y) || in_corner(x, y - 1) || in_corner(x, y + 1);
      pixel(x, y, edge ? pen : brush);
    }
}

void Canvas::line(int x, int y, int x2, int y2, Rgba colour) {
  if (!colour.a) return;
  const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
  const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
  // Lines far outside the display are walked no further than needed.
  if (std::max({std::abs(x), std::abs(y), std::abs(x2), std::abs(y2)}) > 4 * (width_ + height_)) return;
  int error = dx + dy;
  for (;;) {
    // Points outside the clip are skipped but the walk goes on, so the visible part keeps its
    // place.
    if (inside(x, y)) put(x, y, colour);
    // Tested after plotting, so both ends are drawn and a zero-length line draws one pixel.
    if (x == x2 && y == y2) return;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void Canvas::bitmap(int x, int y, int w, int h, const std::uint8_t* rows, Rgba ink, Rgba paper) {
  // Rows are whole bytes: w = 10 gives 2 bytes per row.
  const int stride = (w + 7) / 8;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Column 9 reads byte 1 of its row with mask 0x40.
      const bool set = rows[row * stride + col / 8] & (0x80 >> (col % 8));
      pixel(x + col, y + row, set ? ink : paper);
    }
}

int Canvas::text(Box box, std::u16string_view text, Rgba ink) {
  const Box saved = clip_;
  // The box intersected with the current clip, so text spills out of neither.
  set_clip({std::max(box.x, saved.x), std::max(box.y, saved.y), std::min(box.x2, saved.x2), std::min(box.y2, saved.y2)});
  int x = box.x;
  for (char16_t c : text) {
    if (x > box.x2) break;
    const Font::Glyph& g = font_.glyph(c);
    for (int row = 0; row < Font::kHeight; ++row) {
      const std::uint16_t bits = g.rows[row];
      if (!bits) continue;
      for (int col = 0; col < g.width; ++col)
        if (bits & (0x8000 >> col)) pixel(x + col, box.y + row, ink);
    }
    x += font_.advance(c);
  }
  clip_ = saved;
  // Counts each started glyph's whole advance, so it can exceed the box's width.
  return x - box.x;
}

bool Canvas::write_png(const std::string& path) const {
  return phonesim::write_png(path, width_, height_, pixels_.data());
}

}  // namespace phonesim
