#include "phonesim/screens/ui.h"

#include <algorithm>
#include <cstdlib>

#include "phonesim/core/codepages.h"
#include "phonesim/core/hex.h"

namespace phonesim {

namespace {

// How long a pop-up stays over the screens: two seconds of phone time.
constexpr std::uint64_t kPopupTicks = 432;
// A character and its parameter that set a menu text apart (the chooser's folders).
constexpr char16_t kTextAttribute = 0xE008;

constexpr Rgba kWhite{255, 255, 255, 100};
constexpr Rgba kBlack{0, 0, 0, 100};
constexpr Rgba kBar{32, 48, 96, 100};
constexpr Rgba kFocus{48, 96, 192, 100};
constexpr Rgba kLabel{80, 80, 80, 100};
constexpr Rgba kFolder{0, 64, 160, 100};
constexpr Rgba kFrame{160, 160, 160, 100};

int soft_position(int code) {
  switch (code) {
    case fw::kKeyLeftSoft: return 0;
    case fw::kKeyRightSoft: return 1;
    case fw::kKeyEnter: return 2;
    default: return -1;
  }
}

bool is_up(int code) { return code == fw::kKeyUp || code == fw::kKeyUpAlt; }
bool is_down(int code) { return code == fw::kKeyDown || code == fw::kKeyDownAlt; }
bool is_typing_key(int code) { return (code >= '0' && code <= '9') || code == '*' || code == '#'; }

const char* kind_name(Screen::Kind kind) {
  switch (kind) {
    case Screen::Kind::menu: return "menu";
    case Screen::Kind::input: return "input";
    case Screen::Kind::drawn: return "drawn";
  }
  return "none";
}

// A menu or line text as the dump shows it: pictures as check boxes, attribute codes left out.
std::string shown(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kTextAttribute) {
      ++i;
    } else if (text[i] == fw::kCharOn) {
      out += u"[x]";
    } else if (text[i] == fw::kCharOff) {
      out += u"[ ]";
    } else {
      out += text[i];
    }
  }
  return utf16_to_utf8(out);
}

bool valid_utf8(std::string_view text, bool& wide) {
  wide = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    wide = wide || more > 0;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

void draw_picture(Canvas& canvas, int x, int y, int picture, Rgba ink) {
  if (picture == fw::kCharOn || picture == fw::kCharOff) {
    canvas.outline({x, y + 3, x + 10, y + 13}, ink);
    if (picture == fw::kCharOn) {
      canvas.line(x + 2, y + 8, x + 4, y + 11, ink);
      canvas.line(x + 4, y + 11, x + 8, y + 5, ink);
    }
    return;
  }
  if (picture > 0 && picture <= 0xFFFF) canvas.text({x, y, x + 15, y + 15}, std::u16string(1, static_cast<char16_t>(picture)), ink);
}

// A line's text drawn with its pictures and attribute codes; returns the width.
int draw_line_text(Canvas& canvas, Box box, std::u16string_view text, Rgba ink) {
  int x = box.x;
  Rgba colour = ink;
  for (std::size_t i = 0; i < text.size() && x <= box.x2; ++i) {
    const char16_t c = text[i];
    if (c == kTextAttribute) {
      ++i;
      if (ink.r == kBlack.r && ink.g == kBlack.g && ink.b == kBlack.b) colour = kFolder;
      continue;
    }
    if (c == fw::kCharOn || c == fw::kCharOff) {
      draw_picture(canvas, x, box.y, c, colour);
      x += 12;
      continue;
    }
    x += canvas.text({x, box.y, box.x2, box.y2}, std::u16string_view(&text[i], 1), colour);
  }
  return x - box.x;
}

}  // namespace

std::u16string screen_text(std::string_view text) {
  bool wide = false;
  return valid_utf8(text, wide) && wide ? utf8_to_utf16(text) : to_utf16(text);
}

Ui::Ui(Phone& phone) : phone_(phone), canvas_(display::kWidth, display::kHeight, Font::unifont()) {}

Ui::~Ui() {
  for (auto* list : {&stack_, &closing_})
    for (const auto& screen : *list) destroy(*screen);
}

// ---- screens and their handlers

Screen& Ui::open(std::unique_ptr<Screen> made) {
  std::shared_ptr<Screen> screen(std::move(made));
  screen->id = next_id_++;
  screen->image = phone_.caller();
  for (const auto& task : phone_.tasks.all())
    if (task.image == screen->image && !task.closing) {
      screen->task_id = task.id;
      break;
    }
  refresh_title(*screen);
  stack_.push_back(screen);
  phone_.log.event("screen+ " + std::to_string(screen->id) + " " + kind_name(screen->kind) + " " +
                   quoted(utf16_to_utf8(screen->title)));
  if (screen->kind == Screen::Kind::drawn) {
    call_method(*screen, [](const auto& methods) { return methods.create; });
  } else {
    send_event(*screen, fw::kEventCreated);
  }
  activate_soon();
  changed();
  return *screen;
}

void Ui::close(Screen& screen, int code) {
  if (screen.closed) return;
  screen.closed = true;
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& s) { return s.get() == &screen; });
  if (it != stack_.end()) {
    closing_.push_back(*it);
    stack_.erase(it);
  }
  if (screen.kind == Screen::Kind::drawn) {
    call_method(screen, [](const auto& methods) { return methods.unfocus; });
    call_method(screen, [](const auto& methods) { return methods.close; });
    call_method(screen, [](const auto& methods) { return methods.destroy; }, {phone_.slot(0x15)});
  } else {
    if (screen.ghook) call(screen, screen.ghook, {screen.gui, fw::word{fw::kEventDestroyed}});
    if (screen.locret) call(screen, screen.locret, {});
  }
  destroy(screen);
  phone_.log.event("screen- " + std::to_string(screen.id) + " " + std::to_string(code));
  if (screen.task_id) {
    const int task_id = screen.task_id, id = screen.id;
    phone_.scheduler.soon(nullptr, [this, task_id, id, code] {
      Task* task = phone_.tasks.find(task_id);
      if (!task || task->closing) return;
      phone_.tasks.deliver(*task, kMsgScreenClosed, 0, static_cast<fw::word>(id), static_cast<fw::word>(code));
    });
  }
  activate_soon();
  changed();
}

void Ui::destroy(Screen& screen) {
  for (fw::word block : screen.blocks) phone_.firmware_free(phone_.memory().host(block, 1));
  screen.blocks.clear();
  screen.rows.clear();
  screen.view = 0;
}

Screen& Ui::by_gui(fw::word gui) {
  for (const auto* list : {&stack_, &closing_})
    for (const auto& screen : *list)
      if (screen->gui == gui) return *screen;
  phone_.fail("no open screen " + hex(gui));
}

// The firmware's own memory is not the deliverables' heap: a failure injected into their allocations never hits it.
fw::word Ui::firmware_block(Screen& screen, std::size_t size) {
  void* block = phone_.firmware_alloc(size);
  if (!block) phone_.fail("the firmware has no memory for a screen");
  screen.blocks.push_back(phone_.address_of(block));
  return screen.blocks.back();
}

fw::word Ui::firmware_text(Screen& screen, std::uint16_t capacity) {
  return phone_.in_layout([&]<typename L>() {
    const fw::word ws = firmware_block(screen, sizeof(fw::BasicWideText<L>));
    const fw::word body = firmware_block(screen, (capacity + 1u) * 2);
    record<fw::BasicWideText<L>>(phone_, ws, "wide text") = {as_field<decltype(fw::BasicWideText<L>::body)>(body),
                                                             fw::kNameMarker1, fw::kNameMarker2, 0, capacity, 0};
    return ws;
  });
}

void Ui::release_block(Screen& screen, fw::word block) {
  auto it = std::find(screen.blocks.begin(), screen.blocks.end(), block);
  if (it == screen.blocks.end()) return;
  screen.blocks.erase(it);
  phone_.firmware_free(phone_.memory().host(block, 1));
}

void Ui::release_text(Screen& screen, fw::word ws) {
  phone_.in_layout([&]<typename L>() {
    release_block(screen, address_field(record<fw::BasicWideText<L>>(phone_, ws, "wide text").body));
  });
  release_block(screen, ws);
}

std::string Ui::read_text(fw::word address, std::size_t max) {
  std::string text;
  for (std::size_t i = 0; i < max && phone_.handed_out(address + i, 1); ++i) {
    const char c = static_cast<char>(*phone_.memory().host(address + i, 1));
    if (!c) break;
    text += c;
  }
  return text;
}

SoftLabel Ui::read_softkey(fw::word address) {
  const auto [code, text] = phone_.in_layout([&]<typename L>() {
    const auto& key = record<const fw::BasicSoftKey<L>>(phone_, address, "soft key");
    return std::pair<std::uint16_t, fw::word>{key.code, key.text};
  });
  SoftLabel label;
  label.code = code;
  if (text && phone_.handed_out(text, 1))
    label.text = screen_text(read_text(text, 64));
  else
    label.picture = text != 0;
  return label;
}

void Ui::read_softkeys(Screen& screen, fw::word table) {
  if (!table) return;
  const auto [keys, count] = phone_.in_layout([&]<typename L>() {
    const auto& t = record<const fw::BasicSoftKeyTable<L>>(phone_, table, "soft key table");
    const std::size_t count = std::min<std::size_t>(t.count, 3);
    phone_.check_memory(address_field(t.keys), count * sizeof(fw::BasicSoftKey<L>), "soft key table");
    return std::pair<fw::word, std::size_t>{address_field(t.keys), count};
  });
  const std::size_t size = phone_.record_size<fw::BasicSoftKey>();
  for (std::size_t i = 0; i < count; ++i) screen.soft[i] = read_softkey(keys + i * size);
}

void Ui::refresh_title(Screen& screen) {
  if (!screen.header || !phone_.handed_out(screen.header, phone_.record_size<fw::BasicHeader>())) return;
  const fw::word text = phone_.in_layout([&]<typename L>() {
    return address_field(record<const fw::BasicHeader<L>>(phone_, screen.header, "header").text);
  });
  screen.title = screen_text(read_text(text, 128));
}

FirmwareRecord::FirmwareRecord(Phone& phone, std::size_t size) : phone_(phone), block_(phone.firmware_alloc(size)) {
  address = block_ ? phone.address_of(block_) : 0;
}
FirmwareRecord::~FirmwareRecord() {
  if (block_) phone_.firmware_free(block_);
}

int Ui::call(Screen& screen, fw::word procedure, std::initializer_list<fw::word> arguments) {
  int result = 0;
  Image* image = screen.image;
  phone_.run_image_code(image, [&] { result = image->call(procedure, arguments); });
  return result;
}

template <typename Pick>
int Ui::call_method(Screen& screen, Pick pick, std::initializer_list<fw::word> more) {
  int result = 0;
  Image* image = screen.image;
  phone_.run_image_code(image, [&] {
    // The record and its methods are the deliverable's: read as it left them, each time.
    const fw::word method = phone_.in_layout([&]<typename L>() {
      const auto& gui = record<const fw::BasicDrawnGui<L>>(phone_, screen.drawn, "drawn screen");
      return address_field(pick(record<const fw::BasicDrawnMethods<L>>(phone_, address_field(gui.methods),
                                                                       "drawn screen methods")));
    });
    if (!method) return;
    if (more.size() == 0) {
      result = image->call(method, {screen.drawn});
    } else {
      result = image->call(method, {screen.drawn, *more.begin()});
    }
  });
  return result;
}

void Ui::send_event(Screen& screen, int event) {
  if (screen.closed || !screen.ghook) return;
  call(screen, screen.ghook, {screen.gui, static_cast<fw::word>(event)});
}

void Ui::activate_soon() {
  if (activation_pending_) return;
  activation_pending_ = true;
  phone_.scheduler.soon(nullptr, [this] {
    activation_pending_ = false;
    activate_top();
  });
}

void Ui::activate_top() {
  closing_.clear();
  if (stack_.empty()) return;
  // Its handlers may fault and take the screen with their image: it stays alive until they return.
  std::shared_ptr<Screen> keep = stack_.back();
  Screen* screen = keep.get();
  if (screen->kind == Screen::Kind::drawn) {
    call_method(*screen, [](const auto& methods) { return methods.focus; });
  } else {
    send_event(*screen, fw::kEventFocus);
    if (screen->kind == Screen::Kind::input) send_event(*screen, fw::kEventRedraw);
  }
  changed();
}

// ---- keys and typing

void Ui::key(int event, int code) {
  if (Screen* screen = top()) dispatch_key(*screen, event, code);
}

int Ui::call_key(Screen& screen, fw::word softkey, int event, int code) {
  if (screen.kind != Screen::Kind::drawn && !screen.onkey) return 0;
  // The message lies in the phone's memory for as long as the handler runs.
  FirmwareRecord message(phone_, phone_.record_size<fw::BasicGuiMessage>());
  if (!message.address) return 0;
  phone_.in_layout([&]<typename L>() {
    record<fw::BasicGuiMessage<L>>(phone_, message.address, "key message") = {
        static_cast<typename L::word>(softkey), static_cast<typename L::word>(event), static_cast<typename L::word>(code)};
  });
  if (screen.kind == Screen::Kind::drawn)
    return call_method(screen, [](const auto& methods) { return methods.onkey; }, {message.address});
  return call(screen, screen.onkey, {screen.gui, message.address});
}

void Ui::dispatch_key(Screen& screen, int event, int code) {
  std::shared_ptr<Screen> keep = stack_.back();
  const int result = call_key(screen, 0, event, code);
  changed();
  if (screen.closed) return;
  if (result > 0) return close(screen, result);
  if (result < 0 || screen.kind == Screen::Kind::drawn) return after_input(screen);
  const int position = soft_position(code);
  if (event == fw::kKeyPressed && position >= 0 && screen.soft[position].code) {
    if (top() != &screen) return;
    const std::uint16_t soft = screen.soft[position].code;
    const int soft_result = call_key(screen, soft, 0, 0);
    if (screen.closed) return;
    if (soft_result > 0) return close(screen, soft_result);
    if (soft_result == 0) firmware_soft(screen, soft);
    if (!screen.closed) after_input(screen);
    return;
  }
  firmware_key(screen, event, code);
  after_input(screen);
}

void Ui::firmware_soft(Screen& screen, std::uint16_t code) {
  if (code == fw::kSoftRightMenu || code == fw::kSoftBack) return close(screen, 0);
  if (code != fw::kSoftLeftMenu && code != fw::kSoftMiddleMenu) return;
  if (screen.option_proc) {
    // The firmware's option menu gives way to what its item opens.
    const fw::word proc = screen.option_proc;
    const fw::word user = screen.option_user;
    Image* image = screen.image;
    close(screen, 0);
    FirmwareRecord chosen(phone_, phone_.record_size<fw::BasicOptionItemEvent>());
    if (!chosen.address) return;
    phone_.in_layout([&]<typename L>() {
      record<fw::BasicOptionItemEvent<L>>(phone_, chosen.address, "option event") = {
          1, as_field<decltype(fw::BasicOptionItemEvent<L>::user)>(user), 0, {}};
    });
    phone_.run_image_code(image, [&] { image->call(proc, {chosen.address}); });
    return;
  }
  const auto item = static_cast<std::size_t>(screen.cursor.cursor);
  if (!screen.dynamic && item < screen.procs.size() && screen.procs[item]) call(screen, screen.procs[item], {screen.gui});
}

void Ui::firmware_key(Screen& screen, int event, int code) {
  if (event != fw::kKeyPressed && event != fw::kKeyRepeated) return;
  if (screen.kind == Screen::Kind::menu) {
    if (is_up(code)) screen.cursor.move(-1);
    if (is_down(code)) screen.cursor.move(1);
    return;
  }
  LineEditor& lines = screen.lines;
  if (is_up(code)) lines.move_focus(-1);
  if (is_down(code)) lines.move_focus(1);
  if (code == fw::kKeyLeft || code == fw::kKeyRight) {
    const int step = code == fw::kKeyLeft ? -1 : 1;
    if (lines.change_entry(step))
      send_event(screen, fw::kEventChoiceChanged);
    else
      lines.move_cursor(step);
  }
  if (is_typing_key(code)) lines.insert(static_cast<char16_t>(code));
}

void Ui::after_input(Screen& screen) {
  changed();
  if (!screen.closed && top() == &screen && screen.kind == Screen::Kind::input) send_event(screen, fw::kEventRedraw);
}

void Ui::type(const std::u16string& text) {
  Screen* screen = top();
  if (!screen || screen->kind != Screen::Kind::input) return;
  std::shared_ptr<Screen> keep = stack_.back();
  for (char16_t c : text) {
    if (screen->closed || top() != screen) return;
    const bool typed = c == u'\b' ? screen->lines.erase() : screen->lines.insert(c);
    if (typed) after_input(*screen);
  }
}

void Ui::image_gone(Image* image) {
  for (auto* list : {&stack_, &closing_})
    for (const auto& screen : *list)
      if (screen->image == image) {
        screen->closed = true;
        destroy(*screen);
      }
  std::erase_if(stack_, [image](const auto& s) { return s->image == image; });
  changed();
}

void Ui::popup(int, const std::string& text) {
  popup_text_ = utf8_to_utf16(text);
  if (popup_shown_) phone_.scheduler.cancel(popup_timer_);
  popup_shown_ = true;
  popup_timer_ = phone_.scheduler.at(kPopupTicks, nullptr, [this] {
    popup_shown_ = false;
    changed();
  });
  changed();
}

void Ui::drawn_text(const std::u16string& text) {
  if (drawing_) drawing_->drawn_texts.push_back(text);
}

// ---- what the display shows

void Ui::refresh_rows(Screen& screen) {
  screen.cursor.follow(display::kRows);
  const int first = screen.cursor.top;
  const int last = std::min(first + display::kRows, screen.cursor.count);
  // A static menu's rows come from its item table once; only a dynamic menu's are asked for again as they scroll.
  const bool dynamic = screen.dynamic;
  for (auto it = screen.rows.begin(); dynamic && it != screen.rows.end();) {
    if (it->first < first || it->first >= last) {
      if (it->second.ws) release_text(screen, it->second.ws);
      if (it->second.record) release_block(screen, it->second.record);
      it = screen.rows.erase(it);
    } else {
      ++it;
    }
  }
  if (!dynamic || !screen.itemhandler) return;
  for (int n = first; n < last && !screen.closed; ++n) {
    screen.rows[n];
    call(screen, screen.itemhandler, {screen.gui, static_cast<fw::word>(n)});
  }
}

void Ui::prepare() {
  if (!dirty_) return;
  dirty_ = false;
  std::shared_ptr<Screen> keep = stack_.empty() ? nullptr : stack_.back();
  if (keep) {
    refresh_title(*keep);
    if (keep->kind == Screen::Kind::menu) refresh_rows(*keep);
  }
  render();
}

void Ui::render() {
  canvas_.reset_clip();
  canvas_.fill({0, 0, display::kWidth - 1, display::kHeight - 1}, kWhite);
  std::shared_ptr<Screen> keep = stack_.empty() ? nullptr : stack_.back();
  if (Screen* screen = keep.get()) {
    switch (screen->kind) {
      case Screen::Kind::menu: render_menu(*screen); break;
      case Screen::Kind::input: render_input(*screen); break;
      case Screen::Kind::drawn: render_drawn(*screen); break;
    }
  }
  canvas_.reset_clip();
  if (popup_shown_) render_popup();
}

void Ui::render_chrome(Screen& screen) {
  using namespace display;
  canvas_.fill({0, 0, kWidth - 1, kHeaderHeight - 1}, kBar);
  canvas_.text({2, 1, kWidth - 3, kHeaderHeight - 1}, screen.title, kWhite);
  const int top = kHeight - kSoftHeight;
  canvas_.fill({0, top, kWidth - 1, kHeight - 1}, kBar);
  const Font& font = canvas_.font();
  canvas_.text({2, top + 1, kWidth / 2 - 1, kHeight - 1}, screen.soft[0].text, kWhite);
  const int right = font.width(screen.soft[1].text);
  canvas_.text({std::max(kWidth - 2 - right, kWidth / 2), top + 1, kWidth - 1, kHeight - 1}, screen.soft[1].text, kWhite);
  const int middle = kWidth / 2;
  if (screen.soft[2].picture) {
    for (int d = 0; d < 5; ++d) canvas_.line(middle - 4 + d, top + 9 - d, middle + 4 - d, top + 9 - d, kWhite);
    for (int d = 0; d < 5; ++d) canvas_.line(middle - 4 + d, top + 9 + d, middle + 4 - d, top + 9 + d, kWhite);
  } else if (!screen.soft[2].text.empty()) {
    const int w = font.width(screen.soft[2].text);
    canvas_.text({middle - w / 2, top + 1, middle + w / 2 + 1, kHeight - 1}, screen.soft[2].text, kWhite);
  }
}

void Ui::render_menu(Screen& screen) {
  using namespace display;
  render_chrome(screen);
  const bool icons = std::any_of(screen.rows.begin(), screen.rows.end(), [](const auto& r) { return !r.second.icons.empty(); });
  for (int i = 0; i < kRows; ++i) {
    const int n = screen.cursor.top + i;
    if (n >= screen.cursor.count) break;
    const int y = kHeaderHeight + i * kRowHeight;
    const bool focused = n == screen.cursor.cursor;
    if (focused) canvas_.fill({0, y, kWidth - 1, y + kRowHeight - 1}, kFocus);
    const Rgba ink = focused ? kWhite : kBlack;
    auto row = screen.rows.find(n);
    if (row == screen.rows.end()) continue;
    const MenuRow& r = row->second;
    if (r.icon >= 0 && r.icon < static_cast<int>(r.icons.size())) draw_picture(canvas_, 2, y, r.icons[static_cast<std::size_t>(r.icon)], ink);
    draw_line_text(canvas_, {icons ? 16 : 2, y, kWidth - 5, y + kRowHeight - 1}, r.text, ink);
  }
  // A list longer than the screen shows where the rows in view lie in it.
  if (screen.cursor.count > kRows) {
    const int track = kRows * kRowHeight;
    const int thumb = std::max(track * kRows / screen.cursor.count, 4);
    const int at = kHeaderHeight + (track - thumb) * screen.cursor.top / (screen.cursor.count - kRows);
    canvas_.fill({kWidth - 3, kHeaderHeight, kWidth - 1, kHeaderHeight + track - 1}, {208, 208, 208, 100});
    canvas_.fill({kWidth - 3, at, kWidth - 1, at + thumb - 1}, kBar);
  }
}

int Ui::first_line(Screen& screen) {
  // The lines shown follow the focus, with the label above a focused value line in view.
  const int focus = screen.lines.focus();
  const int count = static_cast<int>(screen.lines.lines.size());
  int& top = screen.line_top;
  if (focus && focus - 1 < top) top = std::max(focus - 1, 1);
  if (focus && focus >= top + display::kRows) top = focus - display::kRows + 1;
  top = std::clamp(top, 1, std::max(count - display::kRows + 1, 1));
  return top;
}

void Ui::render_input(Screen& screen) {
  using namespace display;
  render_chrome(screen);
  LineEditor& lines = screen.lines;
  const int count = static_cast<int>(lines.lines.size());
  const int first = first_line(screen);
  for (int i = 0; i < kRows && first + i <= count; ++i) {
    const int n = first + i;
    const Line& line = *lines.line(n);
    const int y = kHeaderHeight + i * kRowHeight;
    const bool focused = n == lines.focus();
    if (focused) canvas_.fill({0, y, kWidth - 1, y + kRowHeight - 1}, kFocus);
    else if (line_type::focusable(line.type)) canvas_.outline({1, y, kWidth - 2, y + kRowHeight - 1}, kFrame);
    const Rgba ink = focused ? kWhite : line.type == line_type::kLabel ? kLabel : kBlack;
    const int x = line.type == line_type::kChoice ? 10 : 3;
    const int right = line.type == line_type::kChoice ? kWidth - 11 : kWidth - 4;
    std::u16string_view text = line.text;
    const bool editing = focused && line_type::typed(line.type);
    if (editing) {
      // A text wider than its line scrolls so that the cursor stays in view.
      const Font& font = canvas_.font();
      std::size_t skip = 0;
      const auto before = static_cast<std::size_t>(lines.cursor() - 1);
      while (skip < before && font.width(text.substr(skip, before - skip)) > right - x - 1) ++skip;
      text = text.substr(skip);
      const int cx = x + font.width(text.substr(0, before - skip));
      canvas_.line(cx, y + 1, cx, y + kRowHeight - 2, kWhite);
    }
    draw_line_text(canvas_, {x, y, right, y + kRowHeight - 1}, text, ink);
    if (line.type == line_type::kChoice) {
      canvas_.text({2, y, 9, y + kRowHeight - 1}, u"<", ink);
      canvas_.text({kWidth - 10, y, kWidth - 2, y + kRowHeight - 1}, u">", ink);
    }
  }
}

void Ui::render_drawn(Screen& screen) {
  // The canvas leads the record in every layout; a record gone from memory draws nothing.
  const auto* area = reinterpret_cast<const fw::Rect*>(phone_.memory().host(screen.drawn, sizeof(fw::Rect)));
  if (!area) return;
  canvas_.set_clip({area->x, area->y, area->x2, area->y2});
  screen.drawn_texts.clear();
  drawing_ = &screen;
  call_method(screen, [](const auto& methods) { return methods.draw; });
  drawing_ = nullptr;
}

void Ui::render_popup() {
  using namespace display;
  std::vector<std::u16string> rows(1);
  const Font& font = canvas_.font();
  const int inner = kWidth - 20;
  // Rows break at line feeds, and between words where a row is full; a word wider than a row is cut.
  std::size_t start = 0;
  while (start <= popup_text_.size()) {
    std::size_t end = popup_text_.find_first_of(u" \n", start);
    if (end == std::u16string::npos) end = popup_text_.size();
    const std::u16string word = popup_text_.substr(start, end - start);
    std::u16string& row = rows.back();
    const std::u16string joined = row.empty() ? word : row + u" " + word;
    if (font.width(joined) <= inner || row.empty()) {
      row = joined;
    } else {
      rows.push_back(word);
    }
    while (font.width(rows.back()) > inner) {
      std::u16string& last = rows.back();
      std::size_t fit = 0;
      while (fit < last.size() && font.width(std::u16string_view(last).substr(0, fit + 1)) <= inner) ++fit;
      std::u16string rest = last.substr(std::max<std::size_t>(fit, 1));
      last.resize(std::max<std::size_t>(fit, 1));
      rows.push_back(rest);
    }
    if (end < popup_text_.size() && popup_text_[end] == u'\n') rows.emplace_back();
    start = end + 1;
  }
  const int height = static_cast<int>(rows.size()) * Font::kHeight + 8;
  const int y = std::max((kHeight - height) / 2, 0);
  canvas_.fill({6, y, kWidth - 7, y + height}, {255, 255, 224, 100});
  canvas_.outline({6, y, kWidth - 7, y + height}, kBlack);
  for (std::size_t i = 0; i < rows.size(); ++i)
    canvas_.text({10, y + 4 + static_cast<int>(i) * Font::kHeight, kWidth - 9, y + height}, rows[i], kBlack);
}

Screens::Frame Ui::frame() {
  prepare();
  return {canvas_.width(), canvas_.height(), canvas_.pixels().data()};
}

bool Ui::shot(const std::string& png_path) {
  prepare();
  return canvas_.write_png(png_path);
}

std::vector<std::string> Ui::dump_body(Screen& screen) {
  std::vector<std::string> out;
  auto mark = [](bool focused) { return std::string(focused ? "> " : "  "); };
  if (screen.kind == Screen::Kind::menu) {
    for (int i = 0; i < display::kRows; ++i) {
      const int n = screen.cursor.top + i;
      if (n >= screen.cursor.count) break;
      auto row = screen.rows.find(n);
      std::string text = mark(n == screen.cursor.cursor);
      if (row != screen.rows.end()) {
        const MenuRow& r = row->second;
        if (r.icon >= 0 && r.icon < static_cast<int>(r.icons.size()) && r.icons[static_cast<std::size_t>(r.icon)])
          text += shown(std::u16string(1, static_cast<char16_t>(r.icons[static_cast<std::size_t>(r.icon)]))) + " ";
        text += shown(r.text);
      }
      out.push_back(text);
    }
  } else if (screen.kind == Screen::Kind::input) {
    LineEditor& lines = screen.lines;
    const int count = static_cast<int>(lines.lines.size());
    const int first = first_line(screen);
    const int last = std::min(first + display::kRows - 1, count);
    for (int n = first; n <= last; ++n) {
      const Line& line = *lines.line(n);
      const Line* next = n < last ? lines.line(n + 1) : nullptr;
      if (line.type == line_type::kLabel && next && line_type::focusable(next->type)) {
        out.push_back(mark(n + 1 == lines.focus()) + shown(line.text) + " = " + shown(next->text));
        ++n;
      } else {
        out.push_back(mark(n == lines.focus()) + shown(line.text));
      }
    }
  } else {
    for (const auto& text : screen.drawn_texts) out.push_back(mark(false) + shown(text));
  }
  return out;
}

void Ui::dump(Log& log) {
  prepare();
  Screen* screen = top();
  if (!screen) {
    log.raw("| none \"\"");
    log.raw("| soft \"\" \"\"");
    return;
  }
  log.raw(std::string("| ") + kind_name(screen->kind) + " " + quoted(utf16_to_utf8(screen->title)));
  for (const auto& line : dump_body(*screen)) log.raw("| " + line);
  log.raw("| soft " + quoted(utf16_to_utf8(screen->soft[0].text)) + " " + quoted(utf16_to_utf8(screen->soft[1].text)));
}

}  // namespace phonesim
