// The user-interface services: menus, input screens and their lines, soft keys, the geometry slots, the
// firmware's option menu and the texts the screens need.
#include <cstring>
#include <map>

#include "phonesim/core/codepages.h"
#include "phonesim/core/wide_text.h"
#include "phonesim/screens/services.h"
#include "phonesim/screens/ui.h"

namespace phonesim {

namespace {

// The sound profiles by the names the phone gives them.
constexpr const char16_t* kProfileNames[] = {u"Normal", u"Silent", u"Meeting", u"Outdoor",
                                             u"Car",    u"Headset", u"Personal", u"Flight"};
// A line's capacity as the firmware's line view holds it.
constexpr std::uint16_t kViewCapacity = 512;
// The firmware's option menu of one program item.
constexpr const char16_t* kOptionTitle = u"Options";
constexpr std::size_t kMaxIcons = 8;

// A zero handler is allowed. Any other must lie inside the calling image, and with no caller image
// every non-zero handler fails.
void check_handler(Phone& phone, fw::word address) {
  Image* image = phone.caller();
  if (address && (!image || !image->contains(address))) phone.fail("screen handler outside the image");
}

std::u16string read_ws(Phone& phone, const Args& a, unsigned i) {
  // A null text argument reads as an empty text.
  if (!a[i]) return {};
  return wide_text_read(phone, a[i]);
}

// Lines described and queued before their input screen is made.
struct LineQueues {
  // Line records live here by their address, filled by the describe services. Queues hold copies
  // of those lines by the queue's address, in the order they were added.
  std::map<fw::word, Line> records;
  std::map<fw::word, std::vector<Line>> queues;
};

// A screen's header record of the deliverable's, checked now and read whenever the header is drawn.
fw::word header_of(Phone& phone, const Args& a, unsigned i) {
  // Only the header record's size is checked here. Its text is read each time the title is
  // refreshed.
  if (a[i]) phone.check_memory(a[i], phone.record_size<fw::BasicHeader>(), "header");
  return a[i];
}

// Menus and input screens are known to their handlers by a small record of the firmware's.
constexpr std::size_t kGuiWords = 4;
constexpr std::size_t kItemRecordWords = 4;

std::unique_ptr<Screen> new_screen(Screen::Kind kind, fw::word header) {
  auto screen = std::make_unique<Screen>();
  screen->kind = kind;
  screen->header = header;
  return screen;
}

// Opens a screen whose records were all found sound: only now does the firmware's memory for it come.
fw::word open_screen(Ui& ui, std::unique_ptr<Screen> screen) {
  screen->gui = ui.firmware_block(*screen, kGuiWords * sizeof(std::uint32_t));
  return static_cast<fw::word>(ui.open(std::move(screen)).id);
}

// Searches the rows of every open screen for the one whose record block is at this address. A zero
// address matches no row, and no match goes to fail.
std::pair<Screen*, MenuRow*> row_of(Ui& ui, fw::word record) {
  for (const auto& screen : ui.open_screens())
    for (auto& [n, row] : screen->rows)
      if (record && row.record == record) return {screen.get(), &row};
  ui.phone().fail("not a menu item record");
}

Line* line_at(Ui& ui, const Args& a, unsigned gui, unsigned line) {
  Screen& screen = ui.by_gui(a[gui]);
  return screen.lines.line(a.i32(line));
}

// Each screen gets one line view, made on first use with a text buffer of kViewCapacity
// characters. Each call overwrites the view's type, flags, maximum length and text with the line
// asked for, so a view returned earlier then shows the newest line.
fw::word view_of(Ui& ui, Screen& screen, const Line& line) {
  Phone& phone = ui.phone();
  if (!screen.view) {
    screen.view = ui.firmware_block(screen, phone.record_size<fw::BasicLineView>());
    const fw::word text = ui.firmware_text(screen, kViewCapacity);
    phone.in_layout([&]<typename L>() {
      auto& view = record<fw::BasicLineView<L>>(phone, screen.view, "line view");
      view.text = as_field<decltype(view.text)>(text);
    });
  }
  const fw::word text = phone.in_layout([&]<typename L>() {
    auto& view = record<fw::BasicLineView<L>>(phone, screen.view, "line view");
    view.type = static_cast<typename L::word>(line.type);
    view.flags = line.flags;
    view.max_length = static_cast<typename L::word>(line.max_length);
    return address_field(view.text);
  });
  wide_text_write(phone, text, line.text);
  return screen.view;
}

}  // namespace

void register_ui_services(Phone& phone, Ui& ui) {
  // The geometry slots answer with the display's constants.
  phone.add_slot(0x188, [] { return fw::word{display::kWidth}; });
  phone.add_slot(0x189, [] { return fw::word{display::kHeight}; });
  phone.add_slot(0x18A, [] { return fw::word{display::kHeaderHeight}; });
  phone.add_slot(0x18B, [] { return fw::word{display::kSoftHeight}; });

  /* every screen */
  for (unsigned number : {0x172u, 0x13Fu, 0x196u})
    phone.add_service(number, [&ui](Phone&, const Args&) {
      // These three services only mark the display as changed.
      ui.changed();
      return fw::word{0};
    });
  // Focus gained: phonesim's firmware has nothing of its own to restore.
  phone.add_service(0x17F, [](Phone&, const Args&) { return fw::word{0}; });
  // Closing a screen calls its handlers, as does opening one (below).
  phone.add_service(0x13B, [&ui](Phone&, const Args& a) {
    // Only the topmost screen is closed, and nothing happens while no screen is open.
    if (Screen* screen = ui.top()) ui.close(*screen, a.i32(0));
    return fw::word{0};
  }, RunsImageCode::yes);
  phone.add_service(0x1DC, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    // Only the left slot sets key 0; any other slot value sets key 1.
    screen.soft[a.i32(2) == fw::kSlotLeft ? 0 : 1] = ui.read_softkey(a[1]);
    ui.changed();
    return fw::word{0};
  });
  // A picture character is its own picture number.
  phone.add_service(0x1E4, [](Phone&, const Args& a) { return a[0] & 0xFFFF; });
  phone.add_service(0x1E5, [&ui](Phone& p, const Args& a) {
    // Builds a one-item option menu. by_gui checks that the parent gui exists; then a 64-character
    // text block and an event block are made in the new screen's firmware memory, and the
    // program's procedure is called with the event so that it can write the item's text.
    ui.by_gui(a[0]);
    const word proc = a.code(1);
    auto screen = new_screen(Screen::Kind::menu, 0);
    // The gui block is made here directly, because this screen is opened through ui.open and not
    // open_screen.
    screen->gui = ui.firmware_block(*screen, kGuiWords * sizeof(std::uint32_t));
    screen->title = kOptionTitle;
    screen->soft[0] = {fw::kSoftLeftMenu, u"Select", false};
    screen->soft[1] = {fw::kSoftRightMenu, u"Back", false};
    screen->option_proc = proc;
    screen->option_user = a[2];
    const fw::word text = ui.firmware_text(*screen, 64);
    const fw::word asking = ui.firmware_block(*screen, p.record_size<fw::BasicOptionItemEvent>());
    p.in_layout([&]<typename L>() {
      using Event = fw::BasicOptionItemEvent<L>;
      // The event's first and third fields are zero. Its user field holds argument 2, and its text
      // field holds the block that the procedure fills.
      record<Event>(p, asking, "option event") = {0, as_field<decltype(Event::user)>(a[2]), 0,
                                                  as_field<decltype(Event::text)>(text)};
    });
    Image* image = p.caller();
    p.run_image_code(image, [&] { image->call(proc, {asking}); });
    // The text is read back only after the procedure has run, and it becomes row 0, the only row.
    screen->rows[0].text = wide_text_read(p, text);
    screen->cursor.set_count(1);
    return static_cast<fw::word>(ui.open(std::move(screen)).id);
  }, RunsImageCode::yes);

  /* menus */
  phone.add_service(0x152, [&ui](Phone& p, const Args& a) {
    auto screen = new_screen(Screen::Kind::menu, header_of(p, a, 1));
    screen->user = a[4];
    // The count starts at argument 3; for a static menu it is then capped by the descriptor's own
    // count.
    int count = a.i32(3);
    const fw::word softkeys = p.in_layout([&]<typename L>() {
      const auto& desc = record<const fw::BasicMenuDesc<L>>(p, a[0], "menu descriptor");
      screen->onkey = address_field(desc.onkey);
      screen->ghook = address_field(desc.ghook);
      screen->itemhandler = address_field(desc.itemhandler);
      // Only a static descriptor reads its items and procedures here; menus of other kinds get no
      // rows from this service.
      screen->dynamic = desc.kind == fw::kMenuDynamic;
      for (fw::word handler : {screen->onkey, screen->ghook, screen->itemhandler}) check_handler(p, handler);
      if (desc.kind == fw::kMenuStatic) {
        // A static menu shows at most as many items as its descriptor holds, so asking for 10 of 6
        // gives 6. A negative count reads no items and later counts as 0.
        count = std::min<int>(count, static_cast<int>(desc.count));
        const auto items = static_cast<std::size_t>(std::max(count, 0));
        // The item and procedure arrays are each checked whole before any entry is read.
        const auto* item = reinterpret_cast<const fw::BasicMenuItem<L>*>(
            p.check_memory(address_field(desc.items), items * sizeof(fw::BasicMenuItem<L>), "menu items"));
        using Proc = typename L::template ptr<void(fw::Gui*)>;
        const auto* proc = reinterpret_cast<const Proc*>(
            p.check_memory(address_field(desc.procs), items * sizeof(Proc), "menu procedures"));
        for (std::size_t i = 0; i < items; ++i) {
          screen->procs.push_back(address_field(proc[i]));
          check_handler(p, screen->procs.back());
          // Item texts go through to_utf16 directly, without screen_text's UTF-8 test.
          screen->rows[static_cast<int>(i)].text = to_utf16(ui.read_text(address_field(item[i].text), 128));
        }
      }
      return address_field(desc.softkeys);
    });
    ui.read_softkeys(*screen, softkeys);
    // The count is set before the cursor so that set_cursor clamps within the final count: cursor
    // 9 in 6 items becomes 5.
    screen->cursor.set_count(count);
    screen->cursor.set_cursor(a.i32(2));
    return open_screen(ui, std::move(screen));
  }, RunsImageCode::yes);
  phone.add_service(0x18F, [&ui](Phone&, const Args& a) { return static_cast<fw::word>(ui.by_gui(a[0]).cursor.cursor); });
  phone.add_service(0x1C4, [&ui](Phone&, const Args& a) {
    ui.by_gui(a[0]).cursor.set_cursor(a.i32(1));
    ui.changed();
    return fw::word{0};
  });
  phone.add_service(0x1E6, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    // Setting a new count also clamps the cursor and top into the new range.
    screen.cursor.set_count(a.i32(1));
    ui.changed();
    return fw::word{0};
  });
  phone.add_service(0x1DD, [&ui](Phone&, const Args& a) { return ui.by_gui(a[0]).user; });
  phone.add_service(0x197, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    // operator[] creates the row if it is missing. The row's record block is made once and
    // returned again on later calls.
    MenuRow& row = screen.rows[a.i32(1)];
    if (!row.record) row.record = ui.firmware_block(screen, kItemRecordWords * sizeof(std::uint32_t));
    return row.record;
  });
  phone.add_service(0x198, [&ui](Phone&, const Args& a) {
    auto [screen, row] = row_of(ui, a[0]);
    // Any earlier text block of the row is released first. The new one's size is clamped to
    // 1..0xFFFF characters.
    if (row->ws) ui.release_text(*screen, row->ws);
    row->ws = ui.firmware_text(*screen, static_cast<std::uint16_t>(std::clamp(a.i32(1), 1, 0xFFFF)));
    return row->ws;
  });
  phone.add_service(0x199, [&ui](Phone& p, const Args& a) {
    MenuRow* row = row_of(ui, a[0]).second;
    row->icons.clear();
    for (std::size_t i = 0; i < kMaxIcons; ++i) {
      std::int32_t picture;
      // Each 32-bit entry is checked on its own as it is read, so memory past the zero entry need
      // not be readable. The zero entry is kept, and no more than kMaxIcons entries are read.
      std::memcpy(&picture, p.check_memory(a[1] + i * sizeof picture, sizeof picture, "icon list"), sizeof picture);
      row->icons.push_back(picture);
      if (!picture) break;
    }
    return fw::word{0};
  });
  phone.add_service(0x19A, [&ui](Phone& p, const Args& a) {
    row_of(ui, a[0]).second->text = read_ws(p, a, 1);
    return fw::word{0};
  });
  phone.add_service(0x195, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    // Only an existing row takes the icon, but the display is marked changed either way.
    if (auto row = screen.rows.find(a.i32(1)); row != screen.rows.end()) row->second.icon = a.i32(2);
    ui.changed();
    return fw::word{0};
  });

  /* input screens */
  auto lines = std::make_shared<LineQueues>();
  phone.add_service(0x163, [lines](Phone& p, const Args& a) {
    a.ptr(0, p.record_size<fw::BasicLineQueue>());
    // Makes the queue at this address, or empties it, after checking the size of its record.
    lines->queues[a[0]].clear();
    return fw::word{0};
  });
  phone.add_service(0x164, [lines](Phone& p, const Args& a) {
    a.ptr(0, p.record_size<fw::BasicLineRecord>());
    // An empty line record; the describe services below overwrite the whole record.
    lines->records[a[0]] = Line{};
    return fw::word{0};
  });
  phone.add_service(0x165, [lines](Phone& p, const Args& a) {
    a.ptr(0, p.record_size<fw::BasicLineRecord>());
    // Lines described here have no entries: both entries and entry start at 0.
    lines->records[a[0]] = Line{a.i32(1), a.u32(2), read_ws(p, a, 3), a.i32(4), 0, 0};
    return fw::word{0};
  });
  phone.add_service(0x184, [lines](Phone& p, const Args& a) {
    a.ptr(0, p.record_size<fw::BasicLineRecord>());
    // A negative entry count becomes 0, while the shown entry is stored as given.
    lines->records[a[0]] = Line{a.i32(1), a.u32(2), read_ws(p, a, 3), a.i32(4), std::max(a.i32(5), 0), a.i32(6)};
    return fw::word{0};
  });
  // Options of an activatable line: phonesim shows it as one whatever they are.
  for (unsigned number : {0x1CCu, 0x1CAu, 0x1CEu})
    phone.add_service(number, [](Phone& p, const Args& a) {
      // Only the record's size is checked; the options change nothing.
      a.ptr(0, p.record_size<fw::BasicLineRecord>());
      return fw::word{0};
    });
  phone.add_service(0x166, [lines](Phone& p, const Args& a) {
    auto record = lines->records.find(a[1]);
    if (record == lines->records.end()) p.fail("line record not prepared");
    // The line is copied into the queue, so later changes to the record do not reach it.
    lines->queues[a[0]].push_back(record->second);
    return fw::word{0};
  });
  phone.add_service(0x167, [&ui, lines](Phone& p, const Args& a) {
    auto screen = new_screen(Screen::Kind::input, header_of(p, a, 1));
    const fw::word softkeys = p.in_layout([&]<typename L>() {
      const auto& desc = record<const fw::BasicInputDesc<L>>(p, a[0], "input descriptor");
      screen->onkey = address_field(desc.onkey);
      screen->ghook = address_field(desc.ghook);
      screen->locret = address_field(desc.locret);
      return address_field(desc.softkeys);
    });
    for (fw::word handler : {screen->onkey, screen->ghook, screen->locret}) check_handler(p, handler);
    auto queue = lines->queues.find(a[2]);
    if (queue == lines->queues.end()) p.fail("line queue not made");
    ui.read_softkeys(*screen, softkeys);
    // An input screen's own soft keys confirm and go back; a menu's codes in its table stand for them, under the
    // table's labels.
    if (screen->soft[0].code == fw::kSoftLeftMenu) screen->soft[0].code = fw::kSoftOk;
    if (screen->soft[1].code == fw::kSoftRightMenu) screen->soft[1].code = fw::kSoftBack;
    screen->lines.lines = std::move(queue->second);
    screen->lines.focus_on(1);
    // The used queue is dropped and every line record is forgotten, so the lines of the next
    // screen have to be described again.
    lines->queues.erase(queue);
    lines->records.clear();
    return open_screen(ui, std::move(screen));
  }, RunsImageCode::yes);
  phone.add_service(0x182, [&ui](Phone&, const Args& a) { return static_cast<fw::word>(ui.by_gui(a[0]).lines.focus()); });
  phone.add_service(0x19B, [&ui](Phone&, const Args& a) {
    ui.by_gui(a[0]).lines.focus_on(a.i32(1));
    ui.changed();
    return fw::word{0};
  });
  phone.add_service(0x169, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    const Line* line = screen.lines.line(a.i32(1));
    return line ? view_of(ui, screen, *line) : fw::word{0};
  });
  phone.add_service(0x1C6, [&ui](Phone&, const Args& a) {
    Screen& screen = ui.by_gui(a[0]);
    const Line* line = screen.lines.focused();
    return line ? view_of(ui, screen, *line) : fw::word{0};
  });
  for (unsigned number : {0x181u, 0x1DEu})
    phone.add_service(number, [&ui](Phone& p, const Args& a) {
      Screen& screen = ui.by_gui(a[0]);
      // A line number out of range does nothing. When the line is the focused one, the cursor
      // moves to the end of its new text.
      if (Line* line = screen.lines.line(a.i32(1))) {
        line->text = read_ws(p, a, 2);
        screen.lines.text_changed(a.i32(1));
        ui.changed();
      }
      return fw::word{0};
    });
  phone.add_service(0x180, [&ui](Phone&, const Args& a) {
    const Line* line = line_at(ui, a, 0, 1);
    // Returns 0 for a line out of range, else the stored entry.
    return static_cast<fw::word>(line ? line->entry : 0);
  });
  phone.add_service(0x1D3, [&ui](Phone&, const Args& a) { return static_cast<fw::word>(ui.by_gui(a[0]).lines.cursor()); });
  // Nothing of phonesim's firmware is ever pending in a line.
  for (unsigned number : {0x1D8u, 0x21Cu})
    phone.add_service(number, [&ui](Phone&, const Args& a) {
      // by_gui is called only to check the gui.
      ui.by_gui(a[0]);
      return fw::word{0};
    });

  /* texts */
  phone.add_service(0x11F, [](Phone& p, const Args& a) {
    // Copies the wide text at argument 1 into argument 0 and returns what wide_text_write gives
    // back.
    return fw::word{wide_text_write(p, a[0], wide_text_read(p, a[1]))};
  });
  phone.add_service(0x296, [](Phone& p, const Args& a) {
    const auto n = a.u32(0);
    // A profile number past the eight names writes an empty text.
    const std::u16string name = n < std::size(kProfileNames) ? kProfileNames[n] : u"";
    return fw::word{wide_text_write(p, a[1], name)};
  });
}

}  // namespace phonesim
