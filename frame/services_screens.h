// The firmware's user interface as a deliverable sees it: menu screens, input screens of lines, drawn screens with
// their drawing services, headers, soft keys, the screen's geometry and the on/off pictures.
//
// Screens call back into the deliverable through handlers named in descriptors. A handler is given the screen's
// handle (`Gui*`, the firmware's; for a drawn screen the deliverable's own record) and, for keys, a `GuiMessage`.
// Key handlers answer 0 (the firmware handles the key), -1 (consumed) or a positive code that closes the screen;
// the owning task then gets message 152 with the screen id and that code.
//
// A key reaches a screen's key handler first as it is pressed (`key` and `event` set, `softkey` 0). When the
// handler leaves a soft key press to the firmware (answer 0), the firmware sends the code of that soft key's
// record as a second message (`softkey` set, `event` 0): so a handler can act on the key itself, on the code the
// program gave the soft key, or leave both to the firmware, which closes the screen (code 0) on codes 0x01 and
// 0xFFE and picks the item of a static menu on codes 0x18 and 0x3D. An input screen's own soft keys confirm
// (0xFFF) and go back (0xFFE): the menu codes 0x18 and 0x01 in its table stand for them, under its labels.
#pragma once

#include "frame/service_table.h"

namespace fw {

struct Gui;  // the firmware's screen; only its address is handed around

// Events given to a screen's event handler.
constexpr int kEventCreated = 2;
constexpr int kEventDestroyed = 3;
constexpr int kEventRedraw = 7;
constexpr int kEventFocus = 10;
constexpr int kEventChoiceChanged = 13;

// Key events and the key numbers the screens see.
constexpr int kKeyPressed = 403;
constexpr int kKeyReleased = 404;
constexpr int kKeyRepeated = 405;
constexpr int kKeyLeftSoft = 1;
constexpr int kKeyRightSoft = 4;
constexpr int kKeyGreen = 11;  // the call key
constexpr int kKeyRed = 12;    // the end key
constexpr int kKeyEnter = 26;
constexpr int kKeyUp = 0x3B;
constexpr int kKeyDown = 0x3C;
constexpr int kKeyLeft = 0x3D;
constexpr int kKeyRight = 0x3E;
constexpr int kKeyUpAlt = 13;
constexpr int kKeyDownAlt = 14;

// Soft key codes: the three of a menu's own table, and the ones programs give their input screens.
constexpr std::uint16_t kSoftLeftMenu = 0x18;
constexpr std::uint16_t kSoftRightMenu = 0x01;
constexpr std::uint16_t kSoftMiddleMenu = 0x3D;
constexpr std::uint16_t kSoftOk = 0xFFF;
constexpr std::uint16_t kSoftBack = 0xFFE;
// Run-time soft key slots: the firmware counts them from the back key.
constexpr int kSlotRight = 0;
constexpr int kSlotLeft = 1;

// The firmware's on and off pictures as characters of a wide text.
constexpr std::uint16_t kCharOn = 0xE10B;
constexpr std::uint16_t kCharOff = 0xE10C;
// The firmware's standard action picture, for a menu's middle soft key.
constexpr word kPictureAction = 0x7FFFC0FB;

// Each record is defined once over a layout (frame/firmware.h): the phone's firmware reads them in 32-bit words.
template <typename L>
struct BasicGuiMessage {
  typename L::word softkey;  // the soft key code of a soft key message, else 0
  typename L::word event;    // 403, 404, 405; 0 on a soft key message
  typename L::word key;      // the key number
};
using GuiMessage = BasicGuiMessage<Native>;

// A rectangle in screen pixels, both corners inside it.
struct Rect {
  std::int16_t x, y, x2, y2;
};

// A soft key: its code and either the address of an 8-bit text (code page 1251) or a picture number.
template <typename L>
struct BasicSoftKey {
  std::uint16_t code;
  std::uint16_t reserved;
  typename L::word text;
};
using SoftKey = BasicSoftKey<Native>;
// Left, right, middle.
template <typename L>
struct BasicSoftKeyTable {
  typename L::template ptr<const BasicSoftKey<L>> keys;
  typename L::word count;
};
using SoftKeyTable = BasicSoftKeyTable<Native>;

// A screen's header: its area and the address of its 8-bit text, read whenever the header is drawn.
template <typename L>
struct BasicHeader {
  Rect area;
  typename L::word icon;
  typename L::template ptr<const char> text;
};
using Header = BasicHeader<Native>;

using KeyHandler = int (*)(Gui* gui, GuiMessage* message);
using EventHandler = void (*)(Gui* gui, int event);
using CloseHandler = void (*)();
using ItemHandler = void (*)(Gui* gui, int item);
using ItemProc = void (*)(Gui* gui);

// Static menus: one text and one procedure per item.
template <typename L>
struct BasicMenuItem {
  typename L::word icon;
  typename L::template ptr<const char> text;
};
using MenuItem = BasicMenuItem<Native>;

constexpr word kMenuFlags = 8;
constexpr word kMenuDynamic = 0x11;  // items drawn on demand by the item handler
constexpr word kMenuStatic = 0x10;   // items from the item and procedure tables

template <typename L>
struct BasicMenuDesc {
  typename L::word flags;
  typename L::template ptr<int(Gui*, GuiMessage*)> onkey;  // may be null: the firmware's keys only
  typename L::template ptr<void(Gui*, int)> ghook;         // may be null
  typename L::template ptr<const BasicSoftKeyTable<L>> softkeys;
  typename L::word kind;                                        // kMenuDynamic or kMenuStatic
  typename L::template ptr<void(Gui*, int)> itemhandler;       // dynamic menus
  typename L::template ptr<const BasicMenuItem<L>> items;      // static menus
  typename L::template ptr<void (*const)(Gui*)> procs;         // static menus
  typename L::word count;                                       // static menus: the tables' length
};
using MenuDesc = BasicMenuDesc<Native>;

template <typename L>
struct BasicInputDesc {
  typename L::word first;  // 1
  typename L::template ptr<int(Gui*, GuiMessage*)> onkey;
  typename L::template ptr<void(Gui*, int)> ghook;
  typename L::template ptr<void()> locret;
  typename L::template ptr<const BasicSoftKeyTable<L>> softkeys;
  Rect area;
  typename L::word reserved[7];  // 7, 100, 101, 0, 0, 0x40000000 and one more as the firmware expects
};
using InputDesc = BasicInputDesc<Native>;

// Lines of an input screen are described one at a time in a line record, then queued; the firmware copies both,
// so a deliverable may keep them on its stack.
template <typename L>
struct BasicLineQueue {
  typename L::word firmware[4];
};
using LineQueue = BasicLineQueue<Native>;
template <typename L>
struct BasicLineRecord {
  typename L::word firmware[8];
};
using LineRecord = BasicLineRecord<Native>;
// What service 0x169 and 0x1C6 give of a line: the firmware's record, valid until the next such call.
template <typename L>
struct BasicLineView {
  typename L::word type;
  typename L::word flags;
  typename L::template ptr<BasicWideText<L>> text;
  typename L::word max_length;
};
using LineView = BasicLineView<Native>;

// Line types: static text (0, 1), typed text (3, 4, 6), a choice list (7), an activatable line (8), a picker (9).
constexpr int kLineStatic = 0;
constexpr int kLineLabel = 1;
constexpr int kLineTyped = 3;
constexpr int kLinePath = 4;
constexpr int kLineNumber = 6;
constexpr int kLineChoice = 7;
constexpr int kLineEnter = 8;
constexpr int kLinePicker = 9;

// The record handed to an option-menu item procedure of the program's (service 0x1E5).
template <typename L>
struct BasicOptionItemEvent {
  typename L::word kind;  // 0: give the item's text; 1: the item was chosen
  typename L::template ptr<void> user;
  typename L::word item;
  typename L::template ptr<BasicWideText<L>> text;
};
using OptionItemEvent = BasicOptionItemEvent<Native>;
using OptionItemProc = void (*)(OptionItemEvent* event);

// Drawn screens: a record of the deliverable's, its first part the firmware's.
template <typename L>
struct BasicDrawnGui;
using DrawnGui = BasicDrawnGui<Native>;
template <typename L>
struct BasicDrawnMethods {
  typename L::template ptr<void(DrawnGui*)> draw;
  typename L::template ptr<void(DrawnGui*)> create;
  typename L::template ptr<void(DrawnGui*)> close;
  typename L::template ptr<void(DrawnGui*)> focus;
  typename L::template ptr<void(DrawnGui*)> unfocus;
  typename L::template ptr<int(DrawnGui*, GuiMessage*)> onkey;
  typename L::word none6;
  typename L::template ptr<void(DrawnGui*, void (*)(void*))> destroy;
  typename L::template ptr<int(DrawnGui*)> method8;
  typename L::template ptr<int(DrawnGui*)> method9;
  typename L::word none10;
};
using DrawnMethods = BasicDrawnMethods<Native>;
template <typename L>
struct BasicDrawnGui {
  Rect canvas;
  typename L::template ptr<const BasicDrawnMethods<L>> methods;
  typename L::template ptr<void(void*)> free_routine;
  std::uint8_t state;  // 0 closed, 1 open, 2 focused: the deliverable's methods keep it
  std::uint8_t reserved[7];
};

// A colour: red, green, blue (0 to 255) and alpha (0 to 100).
using Colour = std::uint8_t[4];

// A monochrome picture: one bit a pixel, rows of whole bytes, most significant bit leftmost.
template <typename L>
struct BasicPicture {
  std::uint8_t width;
  std::uint8_t height;
  std::uint16_t bits_per_pixel;
  typename L::template ptr<const std::uint8_t> bitmap;
};
using Picture = BasicPicture<Native>;
// A drawing object: what to draw where, filled by the services before 0x12A draws it.
template <typename L>
struct BasicDrawObject {
  typename L::word firmware[8];
};
using DrawObject = BasicDrawObject<Native>;

// The phone's sizes, as its firmware reads them.
static_assert(sizeof(BasicGuiMessage<Phone32>) == 12 && sizeof(BasicSoftKey<Phone32>) == 8);
static_assert(sizeof(BasicHeader<Phone32>) == 16 && sizeof(BasicMenuDesc<Phone32>) == 36);
static_assert(sizeof(BasicInputDesc<Phone32>) == 56 && sizeof(BasicLineView<Phone32>) == 16);
static_assert(sizeof(BasicDrawnMethods<Phone32>) == 44 && sizeof(BasicDrawnGui<Phone32>) == 24);
static_assert(sizeof(BasicPicture<Phone32>) == 8 && sizeof(BasicOptionItemEvent<Phone32>) == 16);

/* geometry */
inline int screen_width() { return static_cast<int>(slot(0x188)); }
inline int screen_height() { return static_cast<int>(slot(0x189)); }
inline int header_height() { return static_cast<int>(slot(0x18A)); }
inline int softkey_height() { return static_cast<int>(slot(0x18B)); }

/* every screen */
inline void redraw() { call<0x172>(); }
inline void on_focus_gained() { call<0x17F>(); }
// Closes the screen on top (the one whose handler runs) with `code`.
inline void close_top(int code) { call<0x13B>(code); }
// Sets a run-time soft key of an input screen.
inline void set_softkey(Gui* gui, const SoftKey* key, int slot) { call<0x1DC>(gui, key, slot); }
// The picture number of one of the firmware's picture characters.
inline int picture_of(std::uint16_t character) { return static_cast<int>(call<0x1E4>(character)); }
// Opens the screen's option menu with one item of the program's.
inline void option_menu(Gui* gui, OptionItemProc proc, void* user) { call<0x1E5>(gui, proc, user); }

/* menus */
inline int create_menu(const MenuDesc* desc, const Header* header, int cursor, int count, void* user) {
  return static_cast<int>(call<0x152>(desc, header, cursor, count, user));
}
inline int menu_cursor(Gui* gui) { return static_cast<int>(call<0x18F>(gui)); }
inline void menu_set_cursor(Gui* gui, int item) { call<0x1C4>(gui, item); }
inline void menu_set_count(Gui* gui, int count) { call<0x1E6>(gui, count); }
inline void menu_redraw(Gui* gui) { call<0x196>(gui); }
inline void* menu_user(Gui* gui) { return reinterpret_cast<void*>(call<0x1DD>(gui)); }
// In an item handler: the item's record, a wide text the firmware keeps for it, its icons, text and icon.
inline word menu_item(Gui* gui, int item) { return call<0x197>(gui, item); }
inline WideText* menu_item_ws(word record, int capacity) {
  return reinterpret_cast<WideText*>(call<0x198>(record, capacity));
}
inline void menu_item_icons(word record, const int* icons) { call<0x199>(record, icons); }
inline void menu_item_text(word record, WideText* text, int item) { call<0x19A>(record, text, item); }
inline void menu_item_icon(Gui* gui, int item, int index) { call<0x195>(gui, item, index); }

/* input screens */
// A queue whose lines the firmware allocates and frees with its own routines (slots 0x14 and 0x15, read in that
// order on every build).
inline void lines_new(LineQueue* queue) {
  const word allocate = slot(0x14);
  const word release = slot(0x15);
  call<0x163>(queue, allocate, release);
}
inline void line_prepare(LineRecord* line) { call<0x164>(line); }
inline void line_set(LineRecord* line, int type, word flags, WideText* text, int max_length) {
  call<0x165>(line, type, flags, text, max_length);
}
// A choice line of `count` entries, showing entry `start` (from 1).
inline void line_set_choice(LineRecord* line, int type, word flags, WideText* text, int max_length, int count,
                            int start) {
  call<0x184>(line, type, flags, text, max_length, count, start);
}
inline void line_option_2(LineRecord* line) { call<0x1CC>(line, 2); }
inline void line_option_1(LineRecord* line) { call<0x1CA>(line, 1); }
inline void line_options_apply(LineRecord* line) { call<0x1CE>(line); }
inline void lines_add(LineQueue* queue, LineRecord* line) { call<0x166>(queue, line); }
inline int create_input(const InputDesc* desc, const Header* header, LineQueue* queue, int one, int zero) {
  return static_cast<int>(call<0x167>(desc, header, queue, one, zero));
}
inline int focused_line(Gui* gui) { return static_cast<int>(call<0x182>(gui)); }
inline void set_focus(Gui* gui, int line) { call<0x19B>(gui, line); }
inline LineView* line_view(Gui* gui, int line) { return reinterpret_cast<LineView*>(call<0x169>(gui, line)); }
inline LineView* focused_line_view(Gui* gui) { return reinterpret_cast<LineView*>(call<0x1C6>(gui)); }
inline void set_line_text(Gui* gui, int line, WideText* text) { call<0x181>(gui, line, text); }
inline void set_other_line_text(Gui* gui, int line, WideText* text) { call<0x1DE>(gui, line, text); }
inline int choice_entry(Gui* gui, int line) { return static_cast<int>(call<0x180>(gui, line)); }
// The cursor in the focused line: 1 before its first character, length + 1 after its last.
inline int cursor_position(Gui* gui) { return static_cast<int>(call<0x1D3>(gui)); }
// The firmware's own business with the focused line (a pending entry, a scrolled text): both 0 when there is none.
inline int line_busy(Gui* gui) { return static_cast<int>(call<0x1D8>(gui)); }
inline int line_scrolling(Gui* gui) { return static_cast<int>(call<0x21C>(gui)); }

/* drawn screens */
inline int create_drawn(DrawnGui* gui, int zero) { return static_cast<int>(call<0x137>(gui, zero)); }
inline void drawn_redraw() { call<0x13F>(); }
inline int font_height(int font) { return static_cast<int>(call<0x1C5>(font)); }
inline void draw_rect(int x, int y, int x2, int y2, int flags, const std::uint8_t* pen, const std::uint8_t* brush) {
  call<0x134>(x, y, x2, y2, flags, pen, brush);
}
// Corners of rx by ry pixels cut round.
inline void draw_round_rect(const Rect* rect, int rx, int ry, int flags, const std::uint8_t* pen,
                            const std::uint8_t* brush) {
  call<0x150>(rect, rx, ry, flags, pen, brush);
}
inline void draw_line(int x, int y, int x2, int y2, int flags, const std::uint8_t* pen) {
  call<0x135>(x, y, x2, y2, flags, pen);
}
// The text in the box, from its top left corner, cut at the box's edges.
inline void draw_text(WideText* text, const Rect* box, int font, int attribute, const std::uint8_t* ink,
                      const std::uint8_t* paper) {
  call<0x14C>(text, box, font, attribute, ink, paper);
}
inline void make_rect(Rect* rect, int x, int y, int width, int height) { call<0x133>(rect, x, y, width, height); }
inline void picture_object(DrawObject* object, const Rect* rect, int zero, const Picture* picture) {
  call<0x151>(object, rect, zero, picture);
}
inline void object_colours(DrawObject* object, const std::uint8_t* ink, const std::uint8_t* paper) {
  call<0x14B>(object, ink, paper);
}
inline void draw_object(DrawObject* object) { call<0x12A>(object); }
inline void compose_colour(int r, int g, int b, int a, std::uint8_t* out) { call<0x131>(r, g, b, a, out); }

/* texts */
inline void ws_copy(WideText* dst, const WideText* src) { call<0x11F>(dst, src); }
inline void profile_name(int profile, WideText* out, int zero) { call<0x296>(profile, out, zero); }

}  // namespace fw
