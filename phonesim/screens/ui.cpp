/*
 * Keeps the stack of menus, input screens and drawn screens that phone images open, and routes
 * keys and typed text to the top screen. Each key goes first through the image's own handlers, and
 * then to firmware behaviour when a handler leaves it. A screen is tied to the image and task that
 * opened it. Closing moves the screen to a closing list, calls its teardown handlers, frees its
 * firmware blocks and later tells the opening task. Focusing the new top is put off through the
 * scheduler and merged into one pending call, and shared pointers keep a screen alive while its
 * handlers run. A pop-up text covers the screens until its timer ends.
 */
#include "phonesim/screens/ui.h"

#include <algorithm>
#include <cstdlib>

#include "phonesim/core/codepages.h"
#include "phonesim/core/hex.h"

namespace phonesim {

namespace {

// How long a pop-up stays over the screens: two seconds of phone time.
constexpr std::uint64_t kPopupTicks = 432;

// Maps a key to its soft-key slot in screen.soft: 0 for the left soft key, 1 for the right and 2
// for Enter. Any other key gives -1.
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
// Digits, star and hash, which are inserted as their own character codes.
bool is_typing_key(int code) { return (code >= '0' && code <= '9') || code == '*' || code == '#'; }

}  // namespace

const char* kind_name(Screen::Kind kind) {
  switch (kind) {
    case Screen::Kind::menu: return "menu";
    case Screen::Kind::input: return "input";
    case Screen::Kind::drawn: return "drawn";
  }
  // Reached only for a value outside the three kinds.
  return "none";
}

Ui::Ui(Phone& phone) : phone_(phone), canvas_(display::kWidth, display::kHeight, Font::unifont()) {}

Ui::~Ui() {
  // Destroys the screens in both lists so their firmware blocks are freed.
  for (auto* list : {&stack_, &closing_})
    for (const auto& screen : *list) destroy(*screen);
}

// ---- screens and their handlers

Screen& Ui::open(std::unique_ptr<Screen> made) {
  // Shared ownership lets callers hold a copy that outlives the screen's removal from the stack.
  std::shared_ptr<Screen> screen(std::move(made));
  screen->id = next_id_++;
  screen->image = phone_.caller();
  // Binds the screen to the first task of the opening image that is not closing. It stays 0 when
  // there is none, and then no close message is sent.
  for (const auto& task : phone_.tasks.all())
    if (task.image == screen->image && !task.closing) {
      screen->task_id = task.id;
      break;
    }
  refresh_title(*screen);
  stack_.push_back(screen);
  phone_.log.event("screen+ " + std::to_string(screen->id) + " " + kind_name(screen->kind) + " " +
                   quoted(utf16_to_utf8(screen->title)));
  // Drawn screens start through their create method, and the others get kEventCreated through
  // ghook.
  if (screen->kind == Screen::Kind::drawn) {
    call_method(*screen, [](const auto& methods) { return methods.create; });
  } else {
    send_event(*screen, fw::kEventCreated);
  }
  // Focus comes later from the scheduler, after the opener has returned.
  activate_soon();
  changed();
  return *screen;
}

void Ui::close(Screen& screen, int code) {
  // A second close of the same screen does nothing.
  if (screen.closed) return;
  screen.closed = true;
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& s) { return s.get() == &screen; });
  if (it != stack_.end()) {
    // Kept in closing_ so that by_gui still finds the screen and it stays alive until activate_top
    // clears the list.
    closing_.push_back(*it);
    stack_.erase(it);
  }
  if (screen.kind == Screen::Kind::drawn) {
    call_method(screen, [](const auto& methods) { return methods.unfocus; });
    call_method(screen, [](const auto& methods) { return methods.close; });
    // Drawn screens are torn down in order: unfocus, then close, then destroy, which gets
    // phone_.slot(0x15) as its argument.
    call_method(screen, [](const auto& methods) { return methods.destroy; }, {phone_.slot(0x15)});
  } else {
    // Other screens get kEventDestroyed through ghook, then their locret with no arguments.
    if (screen.ghook) call(screen, screen.ghook, {screen.gui, fw::word{fw::kEventDestroyed}});
    if (screen.locret) call(screen, screen.locret, {});
  }
  destroy(screen);
  phone_.log.event("screen- " + std::to_string(screen.id) + " " + std::to_string(code));
  if (screen.task_id) {
    const int task_id = screen.task_id, id = screen.id;
    // Delivered later, and dropped if the task has gone or is closing. For example, closing probe
    // menu 2 with code 0 sends id 2 and code 0 to its task.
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
  // Frees every firmware block the screen took and forgets its rows and view.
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
  // Builds the record in the phone's layout L. The body holds capacity + 1 16-bit units: capacity
  // 64 gives 130 bytes, with the length in the first unit.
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
  // Ignores a block this screen does not own, so no block is freed twice.
  if (it == screen.blocks.end()) return;
  screen.blocks.erase(it);
  phone_.firmware_free(phone_.memory().host(block, 1));
}

void Ui::release_text(Screen& screen, fw::word ws) {
  phone_.in_layout([&]<typename L>() {
    // The body's address is read from the record, so the body is freed first.
    release_block(screen, address_field(record<fw::BasicWideText<L>>(phone_, ws, "wide text").body));
  });
  release_block(screen, ws);
}

// Holds a firmware block for one call. address stays 0 when allocation fails, which callers check.
FirmwareRecord::FirmwareRecord(Phone& phone, std::size_t size) : phone_(phone), block_(phone.firmware_alloc(size)) {
  address = block_ ? phone.address_of(block_) : 0;
}
FirmwareRecord::~FirmwareRecord() {
  if (block_) phone_.firmware_free(block_);
}

int Ui::call(Screen& screen, fw::word procedure, std::initializer_list<fw::word> arguments) {
  int result = 0;
  Image* image = screen.image;
  // Runs the procedure as code of the screen's image.
  phone_.run_image_code(image, [&] { result = image->call(procedure, arguments); });
  return result;
}

void Ui::send_event(Screen& screen, int event) {
  // Closed screens and screens without a ghook get no events.
  if (screen.closed || !screen.ghook) return;
  call(screen, screen.ghook, {screen.gui, static_cast<fw::word>(event)});
}

void Ui::activate_soon() {
  // Only one activation waits at a time, so several opens and closes in one step lead to a single
  // activate_top.
  if (activation_pending_) return;
  activation_pending_ = true;
  phone_.scheduler.soon(nullptr, [this] {
    activation_pending_ = false;
    activate_top();
  });
}

void Ui::activate_top() {
  // Screens closed since the last activation are released here.
  closing_.clear();
  if (stack_.empty()) return;
  // Its handlers may fault and take the screen with their image: it stays alive until they return.
  std::shared_ptr<Screen> keep = stack_.back();
  Screen* screen = keep.get();
  if (screen->kind == Screen::Kind::drawn) {
    call_method(*screen, [](const auto& methods) { return methods.focus; });
  } else {
    send_event(*screen, fw::kEventFocus);
    // Input screens also get a redraw, so their handler can read the lines back on focus.
    if (screen->kind == Screen::Kind::input) send_event(*screen, fw::kEventRedraw);
  }
  changed();
}

// ---- keys and typing

void Ui::key(int event, int code) {
  if (Screen* screen = top()) dispatch_key(*screen, event, code);
}

int Ui::call_key(Screen& screen, fw::word softkey, int event, int code) {
  // A menu or input screen without onkey answers 0, which leaves the key to the firmware.
  if (screen.kind != Screen::Kind::drawn && !screen.onkey) return 0;
  // The message lies in the phone's memory for as long as the handler runs.
  FirmwareRecord message(phone_, phone_.record_size<fw::BasicGuiMessage>());
  if (!message.address) return 0;
  phone_.in_layout([&]<typename L>() {
    // The record holds the soft-key code, the event and the key code. Soft-key calls pass 0 for
    // both of the last two.
    record<fw::BasicGuiMessage<L>>(phone_, message.address, "key message") = {
        static_cast<typename L::word>(softkey), static_cast<typename L::word>(event), static_cast<typename L::word>(code)};
  });
  if (screen.kind == Screen::Kind::drawn)
    return call_method(screen, [](const auto& methods) { return methods.onkey; }, {message.address});
  return call(screen, screen.onkey, {screen.gui, message.address});
}

void Ui::dispatch_key(Screen& screen, int event, int code) {
  // screen is top() here, and this copy keeps it alive through the handlers.
  std::shared_ptr<Screen> keep = stack_.back();
  const int result = call_key(screen, 0, event, code);
  changed();
  if (screen.closed) return;
  // A positive answer closes the screen with that code. A negative one means the handler took the
  // key, and drawn screens never get firmware keys.
  if (result > 0) return close(screen, result);
  if (result < 0 || screen.kind == Screen::Kind::drawn) return after_input(screen);
  const int position = soft_position(code);
  // A press on a soft position with a bound code asks the handler a second time, with the soft
  // code. If it answers 0, the firmware acts: the probe's Quit gets 0 twice and closes with code
  // 0.
  if (event == fw::kKeyPressed && position >= 0 && screen.soft[position].code) {
    // If the first handler opened another screen, the soft key is not applied.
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
  // Right menu and Back close with code 0. Codes other than left or middle menu do nothing.
  if (code == fw::kSoftRightMenu || code == fw::kSoftBack) return close(screen, 0);
  if (code != fw::kSoftLeftMenu && code != fw::kSoftMiddleMenu) return;
  if (screen.option_proc) {
    // The firmware's option menu gives way to what its item opens.
    const fw::word proc = screen.option_proc;
    const fw::word user = screen.option_user;
    Image* image = screen.image;
    // The option menu closes first. Its procedure is then called with kind 1 and the user word,
    // which the probe reads as its input gui.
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
  // Static menus run the procedure of the item under the cursor, passing the gui. Dynamic menus
  // have none.
  if (!screen.dynamic && item < screen.procs.size() && screen.procs[item]) call(screen, screen.procs[item], {screen.gui});
}

void Ui::firmware_key(Screen& screen, int event, int code) {
  // Only presses and repeats move anything.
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
    // Left and Right step a choice line and send kEventChoiceChanged. On any other line they move
    // the cursor.
    if (lines.change_entry(step))
      send_event(screen, fw::kEventChoiceChanged);
    else
      lines.move_cursor(step);
  }
  if (is_typing_key(code)) lines.insert(static_cast<char16_t>(code));
}

void Ui::after_input(Screen& screen) {
  changed();
  // The redraw lets the input handler read the changed lines back.
  if (!screen.closed && top() == &screen && screen.kind == Screen::Kind::input) send_event(screen, fw::kEventRedraw);
}

void Ui::type(const std::u16string& text) {
  Screen* screen = top();
  if (!screen || screen->kind != Screen::Kind::input) return;
  std::shared_ptr<Screen> keep = stack_.back();
  for (char16_t c : text) {
    // Stops as soon as the screen closes or another screen covers it.
    if (screen->closed || top() != screen) return;
    // Backspace erases, and each other character is inserted. Only a change triggers a redraw.
    const bool typed = c == u'\b' ? screen->lines.erase() : screen->lines.insert(c);
    if (typed) after_input(*screen);
  }
}

void Ui::image_gone(Image* image) {
  for (auto* list : {&stack_, &closing_})
    for (const auto& screen : *list)
      if (screen->image == image) {
        // The image's screens are marked closed and their blocks freed without calling any of
        // their handlers. They stay in closing_ until the next activation.
        screen->closed = true;
        destroy(*screen);
      }
  std::erase_if(stack_, [image](const auto& s) { return s->image == image; });
  changed();
}

void Ui::popup(int, const std::string& text) {
  popup_text_ = utf8_to_utf16(text);
  // A new pop-up replaces the text and restarts the timer, so it shows for the full kPopupTicks.
  if (popup_shown_) phone_.scheduler.cancel(popup_timer_);
  popup_shown_ = true;
  popup_timer_ = phone_.scheduler.at(kPopupTicks, nullptr, [this] {
    popup_shown_ = false;
    changed();
  });
  changed();
}

void Ui::drawn_text(const std::u16string& text) {
  // Texts are only recorded while a screen is being drawn.
  if (drawing_) drawing_->drawn_texts.push_back(text);
}

}  // namespace phonesim
