// ScreenProbe: a small deliverable that opens each kind of firmware screen, so that the scenarios can drive the
// screens with keys and read them back from the log, the dump and the display.
#include <iterator>

#include "frame/resident.h"
#include "frame/services.h"
#include "frame/services_screens.h"

namespace {

constexpr int kMaxItems = 4096;  // enough for the longest lists the benchmarks scroll
// Index one past the firmware's instance words. main gives create_task a zeroed scratch block of
// kInstanceWords + 1 words, and oncreate writes the menu's id into the instance at this index.
constexpr int kExtraWord = fw::kInstanceWords;  // the task's own word: the probe's menu

// The id create_menu returned for the main menu. onmessage compares each reported screen with it
// to decide when to end the task.
int probe_menu = 0;
// Pictures for an item's off and on states, filled in by main from kCharOff and kCharOn.
// menu_item_icon picks entry 0 or 1 by the item's switched flag.
int icons[3];
// The menu's item count: 4 unless main reads an argument.
int items = 4;
// One flag per item, indexed by item number. Only the first four have set values and the rest
// start false. Items 2 and up flip theirs on Enter.
bool switched[kMaxItems] = {true, false, true, false};
// The cross's position in pixels, moved by the drawn screen's Right and Down keys. The tests look
// for the cross's centre at (66, 88).
int drawn_x = 66, drawn_y = 88;

// Soft keys
const fw::SoftKey menu_keys[] = {{fw::kSoftLeftMenu, 0, reinterpret_cast<fw::word>("Open")},
                                 {fw::kSoftRightMenu, 0, reinterpret_cast<fw::word>("Quit")},
                                 {fw::kSoftMiddleMenu, 0, fw::kPictureAction}};
// The main menu, the static menu and the input screen all use this one three-key table.
const fw::SoftKeyTable menu_table = {menu_keys, 3};
// The input screen sets these on every redraw, OK on the left and Back on the right. lines_key
// answers their codes with 1 and 255.
const fw::SoftKey ok_key = {fw::kSoftOk, 0, reinterpret_cast<fw::word>("OK")};
const fw::SoftKey back_key = {fw::kSoftBack, 0, reinterpret_cast<fw::word>("Back")};

fw::Header menu_header = {{0, 0, 0, 0}, 0, "Probe \xcc\xe5\xed\xfe"};  // "Меню" in code page 1251
fw::Header input_header = {{0, 0, 0, 0}, 0, "Lines"};

// Spans the header across the full screen width and the header height. Right and bottom edges are
// inclusive, so a 132-pixel screen gives 0 to 131.
void set_header(fw::Header& header) {
  header.area = {0, 0, static_cast<std::int16_t>(fw::screen_width() - 1),
                 static_cast<std::int16_t>(fw::header_height() - 1)};
}

// ---- the menu
void menu_item(fw::Gui* gui, int n) {
  // The firmware calls this once for each item of the dynamic menu. The item's wide text has room
  // for 32 characters.
  const fw::word record = fw::menu_item(gui, n);
  fw::WideText* text = fw::menu_item_ws(record, 32);
  if (n == 3) {
    // Cyrillic, Latin-2 and CJK in one label.
    const char16_t label[] = u"Щука Łódź 你好";
    // A wide text keeps its length in body[0] and its characters from body[1] on. std::size counts
    // the terminator, so one is taken off.
    text->body[0] = static_cast<std::uint16_t>(std::size(label) - 1);
    for (std::size_t i = 0; i + 1 < std::size(label); ++i) text->body[i + 1] = label[i];
  } else {
    fw::wsprintf(text, "Item %d", n);
  }
  fw::menu_item_icons(record, icons);
  fw::menu_item_text(record, text, n);
  fw::menu_item_icon(gui, n, switched[n] ? 1 : 0);
}

void open_lines();
void open_drawn();
void open_static();

// Answers 0 to leave the key to the firmware and -1 once the probe has handled it. Only presses
// are looked at.
int menu_key(fw::Gui* gui, fw::GuiMessage* message) {
  if (message->event != fw::kKeyPressed) return 0;
  const int n = fw::menu_cursor(gui);
  switch (message->key) {
    case fw::kKeyRightSoft:
      // Left to the firmware. The right soft key is Quit in the table, which closes the menu with
      // code 0 and so ends the task.
      return 0;
    case '#':
      open_static();
      return -1;
    case '0':
      // A handle the firmware never gave out: the probe is stopped at the door.
      return fw::menu_cursor(reinterpret_cast<fw::Gui*>(&probe_menu));
    case fw::kKeyLeftSoft:
    case fw::kKeyEnter:
      // Item 0 opens the input screen and item 1 the drawn screen. Higher items flip their own
      // icon and redraw.
      if (n == 0) open_lines();
      if (n == 1) open_drawn();
      if (n >= 2) {
        switched[n] = !switched[n];
        fw::menu_item_icon(gui, n, switched[n] ? 1 : 0);
        fw::redraw();
      }
      return -1;
    default:
      return 0;
  }
}

void menu_event(fw::Gui*, int event) {
  // Focus is passed on to the frame's handler, and every other event is ignored.
  if (event == fw::kEventFocus) fw::on_focus_gained();
}

// A dynamic menu: items come from menu_item and keys from menu_key. It has no item list or
// procedures of its own.
const fw::MenuDesc menu_desc = {fw::kMenuFlags, menu_key, menu_event, &menu_table, fw::kMenuDynamic, menu_item,
                                nullptr, nullptr, 0};

// ---- a static menu: its items' procedures close it and tell which ran. Its title is held in the heap, where the
// firmware must find it as handed out as it finds the image's own texts.
fw::Header static_header = {{0, 0, 0, 0}, 0, nullptr};
char* static_title;
void static_first(fw::Gui*) {
  fw::close_top(1);
  fw::show_msg(1, "static First");
}
void static_second(fw::Gui*) {
  fw::close_top(1);
  fw::show_msg(1, "static Second");
}
const fw::MenuItem static_items[] = {{0, "First"}, {0, "Second"}};
const fw::ItemProc static_procs[] = {static_first, static_second};
// Two fixed items, each with its procedure at the same index. There is no key handler, so every
// key goes to the firmware, which runs the procedure of the item under the cursor.
const fw::MenuDesc static_desc = {fw::kMenuFlags, nullptr, menu_event, &menu_table, fw::kMenuStatic, nullptr,
                                  static_items, static_procs, 2};
void open_static() {
  set_header(static_header);
  // The count of 2 matches the two entries in static_items and static_procs.
  fw::create_menu(&static_desc, &static_header, 0, 2, nullptr);
}

// ---- the input screen: a typed line, a choice, a check box
const char* const choices[] = {"Red", "Green", "Blue"};
// Holds the last text read back from the typed line. At most 31 characters are copied, which
// leaves room for the terminator.
char typed[32] = "Ann";
// Counted from 1, so 2 selects choices[1], Green.
int choice = 2;
bool box = true;
// A scratch wide text of 128 characters. It is allocated in main, freed on close, and each label
// and line is written through it in turn.
fw::WideText* work;

// The firmware's option menu of the name line: one item of the probe's, which writes into the line.
void name_option(fw::OptionItemEvent* event) {
  // Kind 0 asks for the item's label and kind 1 reports that it was chosen. user carries the gui
  // that was handed to option_menu.
  if (event->kind == 0) fw::wsprintf(event->text, "%t", "Pick Zed");
  if (event->kind == 1) {
    auto* gui = static_cast<fw::Gui*>(event->user);
    const fw::LineView* line = fw::focused_line_view(gui);
    // The typed line was added with a maximum of 8, so choosing the item writes Zed8 into it.
    fw::wsprintf(work, "Zed%d", static_cast<int>(line->max_length));
    fw::set_line_text(gui, fw::focused_line(gui), work);
  }
}

// Any positive answer closes the screen with that code, so OK closes with 1 and Back with 255.
int lines_key(fw::Gui* gui, fw::GuiMessage* message) {
  if (message->softkey == fw::kSoftOk) return 1;
  if (message->softkey == fw::kSoftBack) return 255;
  if (message->event == fw::kKeyPressed && message->key == fw::kKeyEnter && fw::focused_line(gui) == 2) {
    fw::option_menu(gui, name_option, gui);
    return -1;
  }
  if (message->event == fw::kKeyPressed && message->key == fw::kKeyEnter && fw::focused_line(gui) == 6) {
    box = !box;
    return -1;
  }
  return 0;
}

// Lines are numbered from 1 in the order open_lines adds them: 2 is the typed line, 4 the choice
// and 6 the box.
void lines_event(fw::Gui* gui, int event) {
  if (event == fw::kEventRedraw) {
    fw::LineView* typed_line = fw::line_view(gui, 2);
    // Each redraw copies the typed line back into typed, so the task's pop-up later shows the
    // user's latest text.
    fw::ws_2str(typed_line->text, typed, sizeof typed - 1);
    choice = fw::choice_entry(gui, 4);
    fw::wsprintf(work, "%c", 0);
    // The box line holds one character: a length of 1, then the on or off glyph.
    work->body[0] = 1;
    work->body[1] = box ? fw::kCharOn : fw::kCharOff;
    fw::set_other_line_text(gui, 6, work);
    fw::set_softkey(gui, &ok_key, fw::kSlotLeft);
    fw::set_softkey(gui, &back_key, fw::kSlotRight);
  }
  if (event == fw::kEventChoiceChanged) {
    // Entries count from 1, so entry 3 writes choices[2], Blue, into the focused line.
    fw::wsprintf(work, "%t", choices[fw::choice_entry(gui, fw::focused_line(gui)) - 1]);
    fw::set_line_text(gui, fw::focused_line(gui), work);
  }
  // Focus starts on the typed line.
  if (event == fw::kEventCreated) fw::set_focus(gui, 2);
}

void lines_close() {}

const fw::InputDesc lines_desc = {1, lines_key, lines_event, lines_close, &menu_table, {0, 0, 0, 0}, {7, 100, 101, 0, 0, 0x40000000, 0}};

void open_lines() {
  fw::LineQueue queue;
  fw::LineRecord line;
  fw::lines_new(&queue);
  fw::line_prepare(&line);
  // Each call fills the same line record from work and queues it. The order of the calls fixes the
  // line numbers used by lines_key and lines_event.
  auto add = [&](int type, fw::word flags, int max) {
    fw::line_set(&line, type, flags, work, max);
    fw::lines_add(&queue, &line);
  };
  fw::wsprintf(work, "%t", "Name:");
  add(fw::kLineLabel, 0x40, 64);
  fw::wsprintf(work, "%t", typed);
  add(fw::kLineTyped, 0x40, 8);
  fw::wsprintf(work, "%t", "Colour:");
  add(fw::kLineLabel, 0x40, 64);
  fw::wsprintf(work, "%t", choices[choice - 1]);
  // The choice line offers 3 entries, with the current choice selected.
  fw::line_set_choice(&line, fw::kLineChoice, 0x40, work, 32, 3, choice);
  fw::lines_add(&queue, &line);
  fw::wsprintf(work, "%t", "Box:");
  add(fw::kLineLabel, 0, 64);
  work->body[0] = 1;
  work->body[1] = box ? fw::kCharOn : fw::kCharOff;
  add(fw::kLinePicker, 0x40, 1);
  set_header(input_header);
  fw::create_input(&lines_desc, &input_header, &queue, 1, 0);
}

// ---- the drawn screen: a frame, a cross and the position as text
struct Drawn {
  // The first member, so the firmware's pointer to it is also a pointer to the whole Drawn. That
  // lets each method cast it back.
  fw::DrawnGui firmware;
  // Holds the position label. drawn_create allocates it and drawn_close frees it.
  fw::WideText* text;
};
// Each colour is four bytes, and the canvas tests treat the last byte as opacity out of 100. clear
// is fully transparent.
const std::uint8_t black[4] = {0, 0, 0, 100};
const std::uint8_t white[4] = {255, 255, 255, 100};
const std::uint8_t clear[4] = {0, 0, 0, 0};
const std::uint8_t grid[4] = {198, 170, 175, 50};
const std::uint8_t cross_bits[5] = {0x27, 0x27, 0xFF, 0x27, 0x27};
// Five one-bit rows of five pixels each. The canvas tests draw these same rows and count a plus of
// nine pixels.
const fw::Picture cross = {5, 5, 1, cross_bits};

void drawn_draw(fw::DrawnGui* gui) {
  auto* self = reinterpret_cast<Drawn*>(gui);
  // Paints the whole screen white, then a grey line every 10 pixels across it.
  const int w = fw::screen_width(), h = fw::screen_height();
  fw::draw_rect(0, 0, w - 1, h - 1, 0, white, white);
  for (int x = 0; x < w; x += 10) fw::draw_line(x, 0, x, h - 1, 1, grid);
  fw::Rect rect;
  // The 5-pixel picture starts 2 pixels up and left of the position so that its centre lands on
  // it. For (66, 88) the rect starts at (64, 86).
  fw::make_rect(&rect, drawn_x - 2, drawn_y - 2, 5, 5);
  fw::DrawObject object;
  fw::picture_object(&object, &rect, 0, &cross);
  fw::object_colours(&object, black, clear);
  fw::draw_object(&object);
  fw::Rect round = {10, 10, 40, 30};
  std::uint8_t swatch[4];
  // Red 0, green 128 and blue 255 at full opacity. The tests read 0x0080FF inside the round rect.
  fw::compose_colour(0, 128, 255, 100, swatch);
  fw::draw_round_rect(&round, 2, 2, 0, black, swatch);
  fw::wsprintf(self->text, "%u,%u", drawn_x, drawn_y);
  const int f = fw::font_height(7);
  // A text box along the bottom edge, one font-7 height tall and inset 3 pixels at each side.
  fw::Rect box = {3, static_cast<std::int16_t>(h - f - 1), static_cast<std::int16_t>(w - 4), static_cast<std::int16_t>(h - 1)};
  fw::draw_text(self->text, &box, 7, 1, black, clear);
}
void drawn_create(fw::DrawnGui* gui) {
  reinterpret_cast<Drawn*>(gui)->text = fw::alloc_ws(64);
  // state is 0 when closed, 1 when open and 2 when focused. Unfocus only steps back from 2.
  gui->state = 1;
}
void drawn_close(fw::DrawnGui* gui) {
  fw::free_ws(reinterpret_cast<Drawn*>(gui)->text);
  gui->state = 0;
}
void drawn_focus(fw::DrawnGui* gui) { gui->state = 2; }
void drawn_unfocus(fw::DrawnGui* gui) {
  if (gui->state == 2) gui->state = 1;
}
int drawn_key(fw::DrawnGui*, fw::GuiMessage* message) {
  // Enter closes the screen with code 1. Right and Down move the cross one pixel, on both press
  // and repeat.
  if (message->event == fw::kKeyPressed && message->key == fw::kKeyEnter) return 1;
  if (message->event == fw::kKeyPressed || message->event == fw::kKeyRepeated) {
    if (message->key == fw::kKeyRight) ++drawn_x;
    if (message->key == fw::kKeyDown) ++drawn_y;
  }
  // Every key asks for a repaint, whether it moved the cross or not.
  fw::drawn_redraw();
  return 0;
}
// The object frees itself with the routine the ui passes as the second argument.
void drawn_destroy(fw::DrawnGui* gui, void (*free_routine)(void*)) { free_routine(gui); }
int answer0(fw::DrawnGui*) { return 0; }
const fw::DrawnMethods drawn_methods = {drawn_draw, drawn_create, drawn_close, drawn_focus, drawn_unfocus, drawn_key,
                                        0,          drawn_destroy, answer0,    answer0,     0};

void open_drawn() {
  // Zeroed so that any DrawnGui field not set below starts at 0.
  auto* self = static_cast<Drawn*>(fw::malloc(sizeof(Drawn)));
  fw::zeromem(self, sizeof(Drawn));
  self->firmware.canvas = {0, 0, static_cast<std::int16_t>(fw::screen_width() - 1),
                           static_cast<std::int16_t>(fw::screen_height() - 1)};
  self->firmware.methods = &drawn_methods;
  // The same firmware slot the ui hands to the destroy method.
  self->firmware.free_routine = reinterpret_cast<void (*)(void*)>(fw::slot(0x15));
  fw::create_drawn(&self->firmware, 0);
}

// ---- the task
// The pop-up's text, put together without the C library's formatting, which the phone's images do without.
struct Writer {
  char* at;
  // Set to one byte before the buffer's end, which leaves room for the terminator. Longer text is
  // cut short there.
  char* end;
  Writer& put(const char* text) {
    while (*text && at < end) *at++ = *text++;
    return *this;
  }
  Writer& put(int number) {
    char digits[12];
    int count = 0;
    // Negating in unsigned also handles the most negative int. For example, -305 gives a magnitude
    // of 305.
    unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
      // Digits come out lowest first: 305 gives 5, 0, 3. They are written back in reverse after
      // the sign, and zero still yields one digit.
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (number < 0 && at < end) *at++ = '-';
    while (count && at < end) *at++ = digits[--count];
    return *this;
  }
};

int maincsm_onmessage(void* instance, fw::Message* message) {
  // For message 152 the pop-up reports data0 and data1, then the input values, e.g. closed 2 with
  // 0: Ann Green on.
  if (message->number == 152) {
    char text[96];
    Writer out{text, text + sizeof text - 1};
    out.put("closed ").put(static_cast<int>(message->data0)).put(" with ").put(static_cast<int>(message->data1));
    out.put(": ").put(typed).put(" ").put(choices[choice - 1]).put(" ").put(box ? "on" : "off");
    *out.at = 0;
    fw::show_msg(1, text);
    // Ends the task only when data0 is its own main menu's id, so the other screens can close and
    // leave it running.
    if (static_cast<int>(message->data0) == probe_menu) frame::close_instance(instance);
  }
  // Every message is answered with 1.
  return 1;
}
void maincsm_oncreate(void* instance) {
  set_header(menu_header);
  probe_menu = fw::create_menu(&menu_desc, &menu_header, 0, items, nullptr);
  static_cast<fw::word*>(instance)[kExtraWord] = static_cast<fw::word>(probe_menu);
}
void maincsm_onclose(void*) {
  // Releases the two blocks main allocated, then queues frame::Killer.
  fw::free_ws(work);
  fw::mfree(static_title);
  fw::queue(frame::Killer);
}
const fw::TaskDescriptor MAINCSM = frame::descriptor(maincsm_onmessage, maincsm_oncreate, maincsm_onclose, 1);

}  // namespace

// The argument, when given, is the number of menu items.
FRAME_MAIN(const char*, const char* argument) {
  // Reads leading decimal digits, so an argument that starts with a non-digit gives 0 items.
  // Adding stops once items reaches 409, so the most is 408 * 10 + 9 = 4089, which stays inside
  // switched.
  if (argument) {
    items = 0;
    for (const char* c = argument; *c >= '0' && *c <= '9' && items < kMaxItems / 10; ++c) items = items * 10 + (*c - '0');
  }
  icons[0] = fw::picture_of(fw::kCharOff);
  icons[1] = fw::picture_of(fw::kCharOn);
  icons[2] = 0;
  // Shared by open_lines, lines_event and name_option.
  work = fw::alloc_ws(128);
  static_title = static_cast<char*>(fw::malloc(sizeof "Static"));
  fw::strcpy(static_title, "Static");
  static_header.text = static_title;
  frame::UpdateCSMname(MAINCSM, "ScreenProbe");
  // The task is created with the scheduler locked.
  fw::lock_sched();
  fw::word scratch[fw::kInstanceWords + 1] = {};
  fw::create_task(&MAINCSM, scratch, 0);
  fw::unlock_sched();
  return 0;
}
