// The position and colour pickers: drawn screens of their own that keys move over, writing into the item only
// when the user accepts.
#include "patch_editor/model/stored_settings.h"
#include "patch_editor/screens/editor_screens.h"

namespace tarvel {

namespace {

using Colour = std::uint8_t[4];
// The first three colours tint the red, green and blue bars. The fourth tints the alpha bar and
// the position grid.
const Colour colors[4] = {{255, 0, 0, 100}, {0, 255, 0, 100}, {0, 0, 255, 100}, {198, 170, 175, 50}};
const Colour black = {0, 0, 0, 100};
const Colour white = {255, 255, 255, 100};
const Colour transparent = {0, 0, 0, 0};

const std::uint8_t Pointer[5] = {0x27, 0x27, 0xFF, 0x27, 0x27};
const fw::Picture imgPointer = {5, 5, 1, Pointer};

constexpr int kFont = 7;
constexpr int kTextAttribute = 1;
constexpr int kGridStep = 10;
constexpr int kFastPositionStep = 5;
constexpr int kFastColourStep = 8;
constexpr int kFastAlphaStep = 4;
constexpr int kMaxAlpha = 100;
constexpr int kComponents = 4;

// True for either the navigation key or the keypad digit, so arrows and digits do the same thing.
bool isKey(const fw::GuiMessage* m, int key, char digit) {
  return static_cast<int>(m->key) == key || static_cast<int>(m->key) == digit;
}

void DrwImg(const fw::Picture* picture, int x, int y, const std::uint8_t* ink, const std::uint8_t* paper) {
  fw::Rect rect;
  fw::DrawObject object;
  fw::make_rect(&rect, x, y, picture->width, picture->height);
  fw::picture_object(&object, &rect, 0, picture);
  fw::object_colours(&object, ink, paper);
  fw::draw_object(&object);
}

// The right and bottom edges are inclusive, hence the -1 on each.
void wholeScreen(fw::DrawnGui& gui) {
  gui.canvas = {0, 0, static_cast<std::int16_t>(fw::screen_width() - 1),
                static_cast<std::int16_t>(fw::screen_height() - 1)};
}

/* ---- position picker */

struct PositionPicker {
  // Must stay the first member: xy() and the firmware take the record's address as the DrawnGui's.
  fw::DrawnGui gui;
  fw::WideText* text;
  // x and y are the cursor being moved. They reach item_x and item_y only on Enter. A nonzero
  // width or height outlines that size from the cursor.
  std::int16_t x, y;
  std::int16_t* item_x;
  std::int16_t* item_y;
  std::int16_t width, height;
  // Pixels per move: 1, or kFastPositionStep while a key repeats.
  std::int32_t step;
};

PositionPicker& xy(fw::DrawnGui* gui) { return *reinterpret_cast<PositionPicker*>(gui); }

// Paints white, draws a grid line every kGridStep pixels, then the coordinates along the bottom
// text row. The 5x5 pointer is offset by 2 so that it centres on the cursor, and the item's
// outline is drawn when it has a size.
void method0_xy(fw::DrawnGui* gui) {
  PositionPicker& p = xy(gui);
  const int w = fw::screen_width(), h = fw::screen_height();
  fw::draw_rect(0, 0, w - 1, h - 1, 0, white, white);
  for (int y = 0; y < h; y += kGridStep) fw::draw_line(0, y, w - 1, y, 1, colors[3]);
  for (int x = 0; x < w; x += kGridStep) fw::draw_line(x, 0, x, h - 1, 1, colors[3]);
  const int f = fw::font_height(kFont);
  // moveBy keeps both coordinates at 0 or above, so printing them unsigned shows their true
  // values.
  fw::wsprintf(p.text, "%u,%u", static_cast<unsigned>(p.x), static_cast<unsigned>(p.y));
  const fw::Rect box = {3, static_cast<std::int16_t>(h - f - 1), static_cast<std::int16_t>(w - 4),
                        static_cast<std::int16_t>(h - 1)};
  fw::draw_text(p.text, &box, kFont, kTextAttribute, black, transparent);
  DrwImg(&imgPointer, p.x - 2, p.y - 2, black, transparent);
  if (p.width || p.height) fw::draw_rect(p.x, p.y, p.x + p.width, p.y + p.height, 1, black, transparent);
}

// Clamps to 0..limit. For example, v=3 and delta=-5 give -2, so v becomes 0. With limit 131, v=129
// and delta=5 give 134, so v becomes 131.
void moveBy(std::int16_t& v, int delta, int limit) {
  const auto moved = static_cast<std::int16_t>(v + delta);
  if (delta < 0 && moved < 0)
    v = 0;
  else if (delta > 0 && moved > limit)
    v = static_cast<std::int16_t>(limit);
  else
    v = moved;
}

// The right soft key or the red key leaves without writing anything, and Enter writes the cursor
// into the item. Both return 1. The digits form a keypad: 1/4/7 move left, 3/6/9 right, 1/2/3 up
// and 7/8/9 down, so a corner digit moves diagonally.
int method5_xy(fw::DrawnGui* gui, fw::GuiMessage* m) {
  PositionPicker& p = xy(gui);
  const int event = static_cast<int>(m->event);
  if (event == fw::kKeyPressed && (m->key == fw::kKeyRightSoft || m->key == fw::kKeyRed)) return 1;
  if (event == fw::kKeyPressed && m->key == fw::kKeyEnter) {
    *p.item_x = p.x;
    *p.item_y = p.y;
    return 1;
  }
  // Set before the move, so the repeated press itself already moves fast.
  if (event == fw::kKeyRepeated) p.step = kFastPositionStep;
  if (event == fw::kKeyPressed || event == fw::kKeyRepeated) {
    const int w = fw::screen_width(), h = fw::screen_height();
    int dx = 0, dy = 0;
    if (m->key == '1' || m->key == '4' || m->key == '7' || m->key == fw::kKeyLeft) dx = -1;
    if (m->key == '3' || m->key == '6' || m->key == '9' || m->key == fw::kKeyRight) dx = 1;
    if (m->key == '1' || m->key == '2' || m->key == '3' || m->key == fw::kKeyUp) dy = -1;
    if (m->key == '7' || m->key == '8' || m->key == '9' || m->key == fw::kKeyDown) dy = 1;
    if (dx) moveBy(p.x, dx * p.step, w - 1);
    if (dy) moveBy(p.y, dy * p.step, h - 1);
  }
  // Releasing the key returns the step to single pixels.
  if (event == fw::kKeyReleased) p.step = 1;
  fw::drawn_redraw();
  return 0;
}

/* ---- colour picker */

struct ColourPicker {
  fw::DrawnGui gui;
  fw::WideText* text;
  // The components are held as ints, so a step past the range is seen before it wraps. selected
  // (0..3) picks the bar, and swatch is the composed preview.
  std::int32_t rgba[kComponents];
  std::uint8_t* item;
  std::int32_t selected;
  Colour swatch;
  std::int32_t step;
};

ColourPicker& rgba(fw::DrawnGui* gui) { return *reinterpret_cast<ColourPicker*>(gui); }

void method0_2(fw::DrawnGui* gui) {
  ColourPicker& p = rgba(gui);
  const int w = fw::screen_width(), h = fw::screen_height(), f = fw::font_height(kFont);
  fw::draw_rect(0, 0, w - 1, h - 1, 0, white, white);
  // The four bars stand at odd multiples of w/9. For example, w=132 gives unit 14, with bars at
  // 14, 42, 70 and 98. Each bar's level line sits at bottom - height*value/range, so 0 lies at the
  // bottom and the full range at the top.
  const int unit = w / 9, height = h - 2 * (f + 1), top = f + 4, bottom = top + height;
  fw::wsprintf(p.text, "%02X,%02X,%02X,%02X", p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]);
  const fw::Rect box = {1, 1, static_cast<std::int16_t>(w - 20), static_cast<std::int16_t>(f + 1)};
  fw::draw_text(p.text, &box, kFont, kTextAttribute, black, transparent);
  for (int i = 0; i < kComponents; ++i) {
    const int left = unit * (1 + 2 * i);
    // The selected bar gets a frame 2 pixels wider on each side.
    if (i == p.selected) fw::draw_rect(left - 2, top - 2, left + unit + 2, bottom + 2, 0, black, white);
    fw::draw_rect(left, top, left + unit, bottom, 0, black, colors[i]);
    const int range = i == 3 ? kMaxAlpha : 255;
    const int level = bottom - height * p.rgba[i] / range;
    fw::draw_line(left, level, left + unit, level, 0, black);
  }
  fw::compose_colour(p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3], p.swatch);
  const fw::Rect corner = {static_cast<std::int16_t>(w - f - 5), 1, static_cast<std::int16_t>(w - 2),
                           static_cast<std::int16_t>(f + 4)};
  fw::draw_round_rect(&corner, 2, 2, 0, black, p.swatch);
}

// A component past its range starts again at the other end.
void stepComponent(ColourPicker& p, int direction) {
  const bool alpha = p.selected == 3;
  const int range = alpha ? kMaxAlpha : 255;
  // While fast, alpha moves by kFastAlphaStep instead of 8, because its range is only 0..100.
  const int step = alpha && p.step == kFastColourStep ? kFastAlphaStep : p.step;
  std::int32_t& v = p.rgba[p.selected];
  v += direction * step;
  // For example, 250+8=258 wraps to 0, and 3-8=-5 wraps to 255: no remainder carries over.
  if (v > range) v = 0;
  if (v < 0) v = range;
}

// Up/2 and down/8 step the selected component, and left/4 and right/6 cycle the selection. Enter
// composes the four values into the item. As in the position picker, each event ends with a redraw
// and returns 0 unless the picker closes.
int method5_2(fw::DrawnGui* gui, fw::GuiMessage* m) {
  ColourPicker& p = rgba(gui);
  const int event = static_cast<int>(m->event);
  if (event == fw::kKeyPressed && (m->key == fw::kKeyRightSoft || m->key == fw::kKeyRed)) return 1;
  if (event == fw::kKeyPressed && m->key == fw::kKeyEnter) {
    fw::compose_colour(p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3], p.item);
    return 1;
  }
  if (event == fw::kKeyRepeated) p.step = kFastColourStep;
  if (event == fw::kKeyPressed || event == fw::kKeyRepeated) {
    if (isKey(m, fw::kKeyUp, '2')) stepComponent(p, 1);
    if (isKey(m, fw::kKeyDown, '8')) stepComponent(p, -1);
    // Adding kComponents - 1 keeps the sum non-negative, so 0 moves to 3.
    if (isKey(m, fw::kKeyLeft, '4')) p.selected = (p.selected + kComponents - 1) % kComponents;
    if (isKey(m, fw::kKeyRight, '6')) p.selected = (p.selected + 1) % kComponents;
  }
  if (event == fw::kKeyReleased) p.step = 1;
  fw::drawn_redraw();
  return 0;
}

/* ---- what both share: the wide text, the state byte, the record's end */

struct PickerText {
  // Both picker records begin with these two members, so method2, method7 and releaseOpenPicker
  // work on either one.
  fw::DrawnGui gui;
  fw::WideText* text;
};
constexpr int kPickerText = 256;

// The picker on the screen, until the firmware destroys it.
PickerText* open_picker = nullptr;

// The wide text is taken with the record when the picker opens, so that a picker is never drawn without it.
void method1(fw::DrawnGui* gui) { gui->state = 1; }
void method2(fw::DrawnGui* gui) {
  // The pointer is nulled so that releaseOpenPicker does not free the text again.
  fw::free_ws(reinterpret_cast<PickerText*>(gui)->text);
  reinterpret_cast<PickerText*>(gui)->text = nullptr;
  gui->state = 0;
}
void method3(fw::DrawnGui* gui) { gui->state = 2; }
void method4(fw::DrawnGui* gui) {
  if (gui->state == 2) gui->state = 1;
}
void method7(fw::DrawnGui* gui, void (*free_routine)(void*)) {
  // Cleared before the free routine runs, so releaseOpenPicker never frees a record that is
  // already gone.
  if (reinterpret_cast<PickerText*>(gui) == open_picker) open_picker = nullptr;
  free_routine(gui);
}
int method8(fw::DrawnGui*) { return 0; }

// The two tables differ only in the draw and key methods.
const fw::DrawnMethods gui_methods_xy = {method0_xy, method1, method2, method3, method4, method5_xy,
                                         0,          method7, method8, method8, 0};
const fw::DrawnMethods gui_methods_2 = {method0_2, method1, method2, method3, method4, method5_2,
                                        0,         method7, method8, method8, 0};

// The record and its wide text, or null (with the pop-up) when there is no memory for both.
template <typename Picker>
Picker* newPicker(const fw::DrawnMethods* methods) {
  // The record is allocated first and the text only if that succeeds. If either fails, whatever
  // was taken is given back.
  auto* p = static_cast<Picker*>(fw::malloc(sizeof(Picker)));
  fw::WideText* text = p ? fw::alloc_ws(kPickerText) : nullptr;
  if (!text) {
    if (p) fw::mfree(p);
    noMemoryError();
    return nullptr;
  }
  // Zeroing leaves selected at 0 and both item pointers null until the caller fills them.
  fw::zeromem(p, sizeof(Picker));
  p->text = text;
  p->gui.methods = methods;
  p->gui.free_routine = reinterpret_cast<void (*)(void*)>(fw::slot(0x15));
  p->step = 1;
  wholeScreen(p->gui);
  // Remembered so that releaseOpenPicker can free the record and its text directly, without the
  // free routine.
  open_picker = reinterpret_cast<PickerText*>(p);
  return p;
}

}  // namespace

void releaseOpenPicker() {
  if (!open_picker) return;
  if (open_picker->text) fw::free_ws(open_picker->text);
  fw::mfree(open_picker);
  open_picker = nullptr;
}

// The cursor starts at the item's current values, which change only if the user presses Enter.
void EditPostionGUI(std::int16_t* x, std::int16_t* y, int width, int height) {
  auto* p = newPicker<PositionPicker>(&gui_methods_xy);
  if (!p) return;
  p->x = *x;
  p->y = *y;
  p->item_x = x;
  p->item_y = y;
  p->width = static_cast<std::int16_t>(width);
  p->height = static_cast<std::int16_t>(height);
  fw::create_drawn(&p->gui, 0);
}

void EditColors(std::uint8_t* colour) {
  auto* p = newPicker<ColourPicker>(&gui_methods_2);
  if (!p) return;
  // colour must hold four bytes: red, green, blue and alpha.
  for (int i = 0; i < kComponents; ++i) p->rgba[i] = colour[i];
  p->item = colour;
  fw::create_drawn(&p->gui, 0);
}

}  // namespace tarvel
