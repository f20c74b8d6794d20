// The item editor: one level of a patch's settings as an input screen, a label line and a value line per item.
// Typed values are parsed into the item records on every redraw while their line has the focus; the picker kinds
// keep their value in the record and redraw their line from it.
#include "patch_editor/model/conversions.h"
#include "patch_editor/model/stored_settings.h"
#include "patch_editor/screens/editor_screens.h"

namespace tarvel {

namespace {

constexpr int kLabelLength = 512;
constexpr int kNumberText = 16;  // the longest number a value line holds, and its zero
// Both the length of an array item's value line and the size of the buffer its typed list is read
// into, so a list is read back as at most 511 characters.
constexpr int kListText = 512;
constexpr int kDefaultTextLength = 16;  // a string's maximum length when the description gives none
constexpr int kDefaultPathLength = 58;  // a path's maximum length when the description gives none
constexpr std::uint32_t kAddressLimit = 0xA4000000;  // passed as the address line's maximum; it caps nothing
constexpr fw::word kFlagsText = 0x40;
constexpr fw::word kFlagsNumber = 0x60040;

// Its text is ED_HDR_BODY, which updateEdHdr rewrites before each level's screen is created.
fw::Header ED_HDR = {{0, 0, 0, 0}, 0, ED_HDR_BODY};

// Treats body[0] as the length and widens each byte into the next slot, stopping without notice at
// capacity; for example, appending ":" to a 3-character text gives a 4-character text.
void appendChars(fw::WideText* ws, const char* text) {
  for (; *text && ws->body[0] < ws->capacity; ++text) ws->body[++ws->body[0]] = static_cast<std::uint8_t>(*text);
}

// Every line count, the focus bounds and screen creation use this one test, so they all number the
// lines the same way.
bool showsNoLine(const PatchItem* item) {
  return item->kind < ITEM_TEXT_LINE || item->kind == ITEM_TEMPLATE || !item->data;
}
// A text line is one label line; any other shown item is a label line followed by a value line.
// For example, text, byte and checkbox items give 1 + 2 + 2 = 5 lines.
int linesOf(const PatchItem* item) {
  if (showsNoLine(item)) return 0;
  return item->kind == ITEM_TEXT_LINE ? 1 : 2;
}
PatchItem* firstItem() {
  return editItemList && editItemList->level ? editItemList->level->items : nullptr;
}

// Only zero selects the fallback; any other value, negative included, is passed through.
int defaulted(std::int32_t length, int fallback) { return length ? length : fallback; }

// The label: the name by the display rule and a colon; an empty name gives an empty label.
void labelText(fw::WideText* ws, const PatchItem* item) {
  // The length is cleared first, so an item with no name leaves an empty text rather than the
  // previous contents of the work text.
  ws->body[0] = 0;
  if (!item->name[0]) return;
  displayText(ws, item->name);
  appendChars(ws, ":");
}

void sliderLabel(fw::WideText* ws, const PatchItem* item) {
  labelText(ws, item);
  const int value = static_cast<const ByteData*>(item->data)->value;
  // Builds three digits and skips the leading zeros: 7 is built as "007" and shown from its third
  // digit as "7"; 45 is built as "045" and shown as "45". There is no space after the colon.
  char digits[4] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                    static_cast<char>('0' + value % 10), 0};
  appendChars(ws, value >= 100 ? digits : value >= 10 ? digits + 1 : digits + 2);
}

// Writes one '=' per step from min up to value and one '-' per step from value up to max. For
// example, min 0, value 3, max 5 gives "[===--]", which is max - min + 2 characters. storeTyped
// reads the value back by counting the '=' characters.
void sliderBar(fw::WideText* ws, const ByteData* slider) {
  ws->body[0] = 0;
  appendChars(ws, "[");
  for (int v = slider->min; v < slider->value; ++v) appendChars(ws, "=");
  for (int v = slider->value; v < slider->max; ++v) appendChars(ws, "-");
  appendChars(ws, "]");
}

// The texts of the kinds whose value lives in the record: built the same way on creation and on redraw.
void pickerText(fw::WideText* ws, const PatchItem* item) {
  if (item->kind == ITEM_CHECKBOX) {
    ws->body[0] = 1;
    ws->body[1] = static_cast<const CheckBoxData*>(item->data)->value ? fw::kCharOn : fw::kCharOff;
  } else if (item->kind == ITEM_COLOR) {
    const auto* c = static_cast<const std::uint8_t*>(item->data);
    // Four bytes as comma-separated hex pairs, such as "FF,00,80,FF": 11 characters, within the 12
    // allowed for the colour line.
    fw::wsprintf(ws, "%02X,%02X,%02X,%02X", c[0], c[1], c[2], c[3]);
  } else {
    const auto* xy = static_cast<const XyData*>(item->data);
    if (xy->off)
      fw::wsprintf(ws, "%t", "Is Off");
    else
      fw::wsprintf(ws, "%d,%d", static_cast<std::int16_t>(xy->x), static_cast<std::int16_t>(xy->y));
  }
}

// The value of these kinds lives only in the record: redraw rebuilds their line from it, while
// every other kind is parsed from its line into the record.
bool isPickerKind(int kind) {
  return kind == ITEM_CHECKBOX || kind == ITEM_XY2 || kind == ITEM_XY || kind == ITEM_COLOR;
}

// Every line of a level takes its text from the shared work text, and the same line record is
// filled again for each line.
void setLine(fw::LineQueue& queue, fw::LineRecord& line, int type, fw::word flags, int length) {
  fw::line_set(&line, type, flags, ews, length);
  fw::lines_add(&queue, &line);
}

void addValueLine(fw::LineQueue& queue, fw::LineRecord& line, const PatchItem* item) {
  const void* data = item->data;
  switch (item->kind) {
    case ITEM_CHECKBOX:
      pickerText(ews, item);
      return setLine(queue, line, fw::kLinePicker, kFlagsText, 1);
    case ITEM_XY2:
    case ITEM_XY:
      pickerText(ews, item);
      return setLine(queue, line, fw::kLinePicker, kFlagsText, 10);
    case ITEM_COLOR:
      pickerText(ews, item);
      return setLine(queue, line, fw::kLinePicker, kFlagsText, 12);
    case ITEM_BYTE: {
      const auto* b = static_cast<const ByteData*>(data);
      // A byte whose max is below 128 is shown as signed. For example, a stored 250 with max 100
      // is shown as -6.
      const int shown = b->max < 128 && b->value >= 128 ? b->value - 256 : b->value;
      fw::wsprintf(ews, "%d", shown);
      return setLine(queue, line, fw::kLineTyped, kFlagsNumber, 4);
    }
    case ITEM_INT: {
      const auto* i = static_cast<const IntData*>(data);
      fw::wsprintf(ews, "%d", i->value);
      // The number of characters allowed follows the width of the item's max.
      return setLine(queue, line, fw::kLineTyped, kFlagsNumber, getnumwidth(static_cast<std::uint32_t>(i->max)));
    }
    case ITEM_OPTION: {
      const auto* option = static_cast<const OptionData*>(data);
      const int count = getMaxCBoxItem(option);
      // An option list with no entries becomes a plain label line showing an error, so no choice
      // line is made with zero entries.
      if (!count) {
        fw::wsprintf(ews, "%t", "ChoiceIndexError!");
        return setLine(queue, line, fw::kLineLabel, kFlagsText, kLabelLength);
      }
      // The position stays 1 unless the lookup changes it. When no entry matches the stored value,
      // the first entry's name is shown.
      int position = 1;
      if (const CBoxItem* match = getInitCBoxItem(option, &position))
        displayText(ews, match->name);
      else
        fw::wsprintf(ews, "%t", option->items->name);
      fw::line_set_choice(&line, fw::kLineChoice, kFlagsText, ews, 32, count, position);
      return fw::lines_add(&queue, &line);
    }
    case ITEM_ADDRESS:
      // Shown as eight hex digits.
      fw::wsprintf(ews, "%08X", static_cast<const ValueData*>(data)->value);
      return setLine(queue, line, fw::kLineTyped, kFlagsNumber, 10);
    case ITEM_STRING: {
      const auto* s = static_cast<const StringData*>(data);
      fw::wsprintf(ews, "%t", s->text);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, defaulted(s->maxlen, kDefaultTextLength));
    }
    case ITEM_USTRING: {
      const auto* u = static_cast<const UStringData*>(data);
      const int length = defaulted(u->maxlen, kDefaultTextLength);
      // The length is cleared so that the conversion starts from an empty text.
      ews->body[0] = 0;
      uni2ws(ews, u->text, length);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, length);
    }
    case ITEM_SUBMENU:
      fw::wsprintf(ews, "%t", "Enter");
      fw::line_set(&line, fw::kLineEnter, kFlagsText, ews, kLabelLength);
      fw::line_option_2(&line);
      fw::line_option_1(&line);
      fw::line_options_apply(&line);
      return fw::lines_add(&queue, &line);
    case ITEM_HEX: {
      const auto* h = static_cast<const HexData*>(data);
      // A count of 0 is taken as one byte. Each byte takes two hex digits, so 4 bytes give an
      // 8-character line; storeTyped reads back the same 2 * count characters.
      const int bytes = defaulted(h->count, 1);
      hex2ws(ews, h->bytes, bytes);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, 2 * bytes);
    }
    case ITEM_SELECTFILE:
    case ITEM_SELECTDIR: {
      // Files and directories share this code and differ only in which record type holds the path
      // and its maximum length; a maximum of 0 gives 58.
      const bool file = item->kind == ITEM_SELECTFILE;
      const char* path = file ? static_cast<const SelectFileData*>(data)->path : static_cast<const SelectDirData*>(data)->path;
      const int length = defaulted(file ? static_cast<const SelectFileData*>(data)->maxlen
                                        : static_cast<const SelectDirData*>(data)->maxlen,
                                   kDefaultPathLength);
      fw::str_2ws(ews, path, length);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, length);
    }
    case ITEM_TIMEINMS:
      fw::wsprintf(ews, "%d", static_cast<const ValueData*>(data)->value);
      return setLine(queue, line, fw::kLineNumber, kFlagsNumber, 8);
    case ITEM_BYTE_ARRAY: {
      const auto* a = static_cast<const ByteArrayData*>(data);
      bytes_2ws(ews, a->bytes, a->count);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, kListText);
    }
    case ITEM_SLIDER: {
      const auto* s = static_cast<const ByteData*>(data);
      sliderBar(ews, s);
      // A static line, changed only by the left and right keys in sideKey. Its length fits the bar
      // with both brackets.
      return setLine(queue, line, fw::kLineStatic, kFlagsText, s->max - s->min + 2);
    }
    case ITEM_INT_ARRAY: {
      const auto* a = static_cast<const IntArrayData*>(data);
      ints_2ws(ews, a->numbers, a->count);
      return setLine(queue, line, fw::kLineTyped, kFlagsText, kListText);
    }
    case ITEM_CONST:
      fw::wsprintf(ews, "%d", static_cast<const ConstData*>(data)->value);
      return setLine(queue, line, fw::kLineStatic, kFlagsText, 16);
    default:
      // An unknown kind is shown as its name followed by the number, such as
      // "ItemNotSupported:99", on a label line.
      fw::wsprintf(ews, "%t:%d", "ItemNotSupported", item->kind);
      return setLine(queue, line, fw::kLineLabel, kFlagsText, kLabelLength);
  }
}

// Decoded in the work text, which the level's lines are built in only afterwards: opening a level takes no memory
// that could run out.
void updateEdHdr(const char* text) {
  // A name in the uni format is decoded and cut to kNameSize - 1 characters; any other name is
  // copied as it stands.
  if (isUniFormat(text)) {
    uniFormatString2ws(ews, text);
    fw::ws_2str(ews, ED_HDR_BODY, kNameSize - 1);
  } else {
    fw::strcpy(ED_HDR_BODY, text);
  }
}

// Soft keys of a level: "OK", and "Back" inside a submenu or "Close" on a patch's first level.
void levelSoftkeys(fw::Gui* gui) {
  fw::set_softkey(gui, &sk_ok, fw::kSlotLeft);
  fw::set_softkey(gui, isTopSubMenu() ? &sk_back : &sk_close, fw::kSlotRight);
}

/* ---- focus bounds */

int getMinFocus() {
  int lines = 0;
  for (const PatchItem* item = firstItem(); item; item = item->next) {
    if (showsNoLine(item)) continue;
    if (item->kind != ITEM_TEXT_LINE) return lines + 2;
    ++lines;
  }
  return lines;
}

// Totals all the lines, then walks back from the last item, removing trailing text lines until it
// reaches an editable item, whose value line is the result. For example, text, byte, text gives 4
// lines and a result of 3. A level of text lines only gives 0.
int getMaxFocus() {
  int lines = 0;
  const PatchItem* last = nullptr;
  for (const PatchItem* item = firstItem(); item; item = item->next) {
    lines += linesOf(item);
    last = item;
  }
  for (const PatchItem* item = last; item; item = item->prev) {
    if (showsNoLine(item)) continue;
    if (item->kind != ITEM_TEXT_LINE) return lines;
    --lines;
  }
  return 0;
}

// Line numbers start at 1, and each item owns the number of its last line. So a value line or a
// text line finds its item, while a label line gives null, because the count passes it first and
// the walk stops early.
PatchItem* findPatchItemInED(int line) {
  int count = 0;
  for (PatchItem* item = firstItem(); item; item = item->next) {
    const int lines = linesOf(item);
    count += lines;
    if (lines && count == line) return item;
    if (count > line) return nullptr;
  }
  return nullptr;
}

/* ---- keys */

// Up from the first value line and down from the last wrap round, unless the firmware still has the key's use.
int wrapFocus(fw::Gui* gui, const fw::LineView* view, bool up) {
  const int first = getMinFocus(), last = getMaxFocus();
  // With no value line on the level, the key is reported as handled (-1) and goes no further.
  if (!first || !last) return -1;
  const int focus = fw::focused_line(gui);
  // For line types 3 to 6 the cursor position also matters, so wrapping happens only at the start
  // or the end of the text.
  const bool typed = view->type >= 3 && view->type <= 6;
  if (up) {
    if ((focus == first || focus == 1) && !fw::line_busy(gui) && (!typed || fw::cursor_position(gui) < 2) &&
        !fw::line_scrolling(gui)) {
      fw::set_focus(gui, last);
      return -1;
    }
  } else if (focus == last && !fw::line_busy(gui) &&
             (!typed || fw::cursor_position(gui) >= view->text->body[0] + 1) && !fw::line_scrolling(gui)) {
    fw::set_focus(gui, first);
    return -1;
  }
  return 0;
}

// Returns -1 when the key is used here, 0 to let edOnKey go on, and 1 when a submenu level has
// been pushed. edOnKey hands the result on.
int activate(fw::Gui* gui, PatchItem* item, int key) {
  void* data = item->data;
  switch (item->kind) {
    case ITEM_SELECTFILE:
    case ITEM_SELECTDIR:
      // Files and directories open their chooser only on Enter; the left soft key passes through.
      if (key != fw::kKeyEnter) return 0;
      // Keeps the record for the chooser callbacks to write the chosen path into.
      sfItemTemp = data;
      fw::option_menu(gui, item->kind == ITEM_SELECTFILE ? on_sfec : on_sdec, gui);
      return -1;
    case ITEM_CHECKBOX: {
      auto* box = static_cast<CheckBoxData*>(data);
      // Only the record changes here; the line shows the new state when redraw next rebuilds it
      // with pickerText.
      box->value = box->value ? 0 : 1;
      return -1;
    }
    case ITEM_XY2:
    case ITEM_XY: {
      auto* xy = static_cast<XyData*>(data);
      // Clearing "off" first turns the line back to coordinates before the position editor works
      // on x and y as 16-bit values.
      if (xy->off) {
        xy->off = 0;
        pickerText(ews, item);
        fw::set_line_text(gui, fw::focused_line(gui), ews);
      }
      EditPostionGUI(reinterpret_cast<std::int16_t*>(&xy->x), reinterpret_cast<std::int16_t*>(&xy->y), xy->w, xy->h);
      return 0;
    }
    case ITEM_COLOR:
      EditColors(static_cast<std::uint8_t*>(data));
      return 0;
    case ITEM_SUBMENU: {
      auto* level = static_cast<ItemLevel*>(data);
      // A submenu without items would leave its frame behind with nothing to show: the user stays here.
      if (!level->items) return -1;
      if (!pushToItemStack(level)) {
        noMemoryError();
        return -1;
      }
      // Set so that the task's close handler keeps the level just pushed instead of popping the
      // current one.
      isSubMenuNeed = 1;
      return 1;
    }
    default:
      return 0;
  }
}

// Left or right toggles an XY item's off state, or moves a slider by one step within min and max.
// For example, min 0, max 5, value 3 and Right give 4 and "[====-]". The slider's number in its
// label is updated by the next redraw.
int sideKey(fw::Gui* gui, PatchItem* item, int key) {
  if (item->kind == ITEM_XY2 || item->kind == ITEM_XY) {
    auto* xy = static_cast<XyData*>(item->data);
    xy->off = xy->off ? 0 : 1;
    pickerText(ews, item);
    fw::set_line_text(gui, fw::focused_line(gui), ews);
    fw::redraw();
    return -1;
  }
  if (item->kind == ITEM_SLIDER) {
    auto* slider = static_cast<ByteData*>(item->data);
    if (key == fw::kKeyRight && slider->value < slider->max) ++slider->value;
    if (key == fw::kKeyLeft && slider->value > slider->min) --slider->value;
    sliderBar(ews, slider);
    fw::set_line_text(gui, fw::focused_line(gui), ews);
    fw::redraw();
    return -1;
  }
  return 0;
}

int edOnKey(fw::Gui* gui, fw::GuiMessage* message) {
  const int focus = fw::focused_line(gui);
  // Records the focus in the level frame; edGHook restores it when the level's screen is made
  // again.
  updateStackEditCurItem(focus);
  // Cleared on every message, so only a submenu push made during this key can leave it set when
  // the screen closes.
  isSubMenuNeed = 0;
  // The close codes let the task's message handler tell "OK" from "Back" when it decides whether
  // to keep or take back a visit's values.
  if (message->softkey == fw::kSoftOk) return kCloseOk;
  if (message->softkey == fw::kSoftBack) return kCloseBack;
  if (message->event != fw::kKeyPressed) return 0;
  const fw::LineView* view = fw::line_view(gui, focus);
  if (!view) return 0;
  const int key = static_cast<int>(message->key);
  if (key == fw::kKeyUp || key == fw::kKeyUpAlt || key == fw::kKeyDown || key == fw::kKeyDownAlt) {
    const int result = wrapFocus(gui, view, key == fw::kKeyUp || key == fw::kKeyUpAlt);
    if (result) return result;
  }
  PatchItem* item = findPatchItemInED(focus);
  if ((key == fw::kKeyLeftSoft || key == fw::kKeyEnter) && item) {
    const int result = activate(gui, item, key);
    if (result) return result;
  }
  if (key == fw::kKeyLeft || key == fw::kKeyRight) return item ? sideKey(gui, item, key) : 0;
  return 0;
}

/* ---- redraw: typed values into the records */

void storeTyped(fw::Gui* gui, int focus, PatchItem* item) {
  // Number kinds are read from at most 15 characters of the line.
  char text[kNumberText];
  fw::ws_2str(ews, text, kNumberText - 1);
  void* data = item->data;
  switch (item->kind) {
    case ITEM_BYTE: {
      auto* b = static_cast<ByteData*>(data);
      return str2num_char(text, &b->value, b->max, b->min, 0);
    }
    case ITEM_INT: {
      auto* i = static_cast<IntData*>(data);
      str2num(text, &i->value, i->max, i->min, 0);
      return;
    }
    case ITEM_ADDRESS:
      str2num(text, reinterpret_cast<std::int32_t*>(data), static_cast<std::int32_t>(kAddressLimit), 0, 1);
      return;
    case ITEM_TIMEINMS:
      str2num(text, reinterpret_cast<std::int32_t*>(data), 0, 0, 0);
      return;
    case ITEM_OPTION: {
      auto* option = static_cast<OptionData*>(data);
      const int entry = fw::choice_entry(gui, focus);
      // An entry of 0 or less leaves the stored value as it is. Entries count from 1, while the
      // lookup counts from 0.
      if (entry <= 0) return;
      if (const CBoxItem* choice = getCurCBoxItem(option, entry - 1)) option->value = choice->value;
      return;
    }
    case ITEM_STRING: {
      auto* s = static_cast<StringData*>(data);
      return fw::ws_2str(ews, s->text, defaulted(s->maxlen, kDefaultTextLength));
    }
    case ITEM_USTRING: {
      auto* u = static_cast<UStringData*>(data);
      return ws2uni(ews, u->text, defaulted(u->maxlen, kDefaultTextLength));
    }
    case ITEM_HEX: {
      auto* h = static_cast<HexData*>(data);
      return ws2hex(ews, h->bytes, 2 * defaulted(h->count, 1));
    }
    case ITEM_SELECTFILE: {
      auto* f = static_cast<SelectFileData*>(data);
      // Paths are stored with one character less than the maximum.
      return fw::ws_2str(ews, f->path, defaulted(f->maxlen, kDefaultPathLength) - 1);
    }
    case ITEM_SELECTDIR: {
      auto* d = static_cast<SelectDirData*>(data);
      return fw::ws_2str(ews, d->path, defaulted(d->maxlen, kDefaultPathLength) - 1);
    }
    case ITEM_BYTE_ARRAY:
    case ITEM_INT_ARRAY: {
      char list[kListText];
      fw::ws_2str(ews, list, kListText - 1);
      if (item->kind == ITEM_BYTE_ARRAY) {
        auto* a = static_cast<ByteArrayData*>(data);
        return str2bytes(a->bytes, list, a->count);
      }
      auto* a = static_cast<IntArrayData*>(data);
      return str2ints(a->numbers, list, a->count);
    }
    case ITEM_SLIDER: {
      auto* s = static_cast<ByteData*>(data);
      // Reads the value back from the bar by counting the '=' characters after '[', up to the
      // number of steps. For example, "[===--]" with min 2 gives 5. The label line above it is
      // then rewritten with the new number.
      const int steps = s->max - s->min + 1;
      int bars = 0;
      const std::uint16_t length = ews->body[0];
      if (length && ews->body[1] == '[')
        while (bars < steps && 2 + bars <= length && ews->body[2 + bars] == '=') ++bars;
      s->value = static_cast<std::uint8_t>(s->min + bars);
      sliderLabel(ews, item);
      return fw::set_other_line_text(gui, focus - 1, ews);
    }
    default:
      return;
  }
}

void redraw(fw::Gui* gui) {
  const int focus = fw::focused_line(gui);
  const fw::LineView* view = fw::line_view(gui, focus);
  if (!view) return;
  // Copies the focused line into the work text so that storeTyped parses what the user has typed.
  fw::ws_copy(ews, view->text);
  PatchItem* item = findPatchItemInED(focus);
  if (!item) return;
  if (isPickerKind(item->kind)) {
    pickerText(ews, item);
    fw::set_line_text(gui, focus, ews);
  } else {
    storeTyped(gui, focus, item);
  }
  // The soft keys are set again on picker and submenu lines, where "OK" with "Back" or "Close" is
  // wanted.
  if (isPickerKind(item->kind) || item->kind == ITEM_SUBMENU) levelSoftkeys(gui);
}

void choiceChanged(fw::Gui* gui) {
  const int focus = fw::focused_line(gui);
  PatchItem* item = findPatchItemInED(focus);
  if (!item || item->kind != ITEM_OPTION) return;
  const int entry = fw::choice_entry(gui, focus);
  if (entry > 0) {
    const CBoxItem* choice = getCurCBoxItem(static_cast<OptionData*>(item->data), entry - 1);
    if (!choice) return;
    displayText(ews, choice->name);
  } else {
    const fw::LineView* label = fw::line_view(gui, focus - 1);
    if (!label) return;
    fw::ws_copy(ews, label->text);
  }
  fw::set_line_text(gui, focus, ews);
}

void edGHook(fw::Gui* gui, int event) {
  switch (event) {
    case fw::kEventCreated:
      // Puts the focus back on the line recorded by edOnKey.
      if (editItemList) fw::set_focus(gui, editItemList->curItem);
      // The firmware's menu soft keys mean nothing on a level; the way out is offered from the start.
      levelSoftkeys(gui);
      return;
    case fw::kEventFocus:
      return fw::on_focus_gained();
    case fw::kEventRedraw:
      return redraw(gui);
    case fw::kEventChoiceChanged:
      return choiceChanged(gui);
    default:
      return;
  }
}

void ed_locret() {}

fw::InputDesc ED_DESC = {1, edOnKey, edGHook, ed_locret, &menu_softkeys, {0, 0, 0, 0},
                         {7, 100, 101, 0, 0, 0x40000000, 0}};

}  // namespace

int createEditGui() {
  // Returning 0 for a missing level or a level with no items makes the task's handler open the
  // patch list instead.
  if (!editItemList || !editItemList->level || !editItemList->level->items) return 0;
  ItemLevel* level = editItemList->level;
  // With neither a level name nor a patch, the header keeps the text it had before.
  if (level->name[0])
    updateEdHdr(level->name);
  else if (editItemList->patch)
    updateEdHdr(editItemList->patch->info->name);
  fw::LineQueue queue;
  fw::LineRecord line;
  fw::lines_new(&queue);
  fw::line_prepare(&line);
  // Lines are made in item order, following linesOf, so that focus numbers match
  // findPatchItemInED.
  for (const PatchItem* item = level->items; item; item = item->next) {
    if (showsNoLine(item)) continue;
    if (item->kind == ITEM_TEXT_LINE) {
      displayText(ews, static_cast<const TextLineData*>(item->data)->text);
      setLine(queue, line, fw::kLineLabel, kFlagsText, kLabelLength);
      continue;
    }
    if (item->kind == ITEM_SLIDER)
      sliderLabel(ews, item);
    else
      labelText(ews, item);
    // Checkbox and submenu labels get flags of 0; every other label gets kFlagsText.
    const fw::word flags = item->kind == ITEM_CHECKBOX || item->kind == ITEM_SUBMENU ? 0 : kFlagsText;
    setLine(queue, line, fw::kLineLabel, flags, kLabelLength);
    addValueLine(queue, line, item);
  }
  setHeaderArea(ED_HDR);
  setInputArea(ED_DESC);
  // Returns the new screen's id, which the task keeps as its current screen.
  return fw::create_input(&ED_DESC, &ED_HDR, &queue, 1, 0);
}

}  // namespace tarvel
