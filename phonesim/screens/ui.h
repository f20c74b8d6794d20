// The firmware's user interface: the stack of open screens, key and text dispatch to their handlers,
// closing with a code (and message 152 to the owning task), pop-ups, and the display they are drawn on.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/services_screens.h"
#include "phonesim/core/phone.h"
#include "phonesim/screens/canvas.h"
#include "phonesim/screens/screen_model.h"

namespace phonesim {

// The display's geometry, as services 0x8188 to 0x818B give it.
namespace display {
constexpr int kWidth = 132;
constexpr int kHeight = 176;
constexpr int kHeaderHeight = Font::kHeight + 2;
constexpr int kSoftHeight = Font::kHeight + 2;
constexpr int kRowHeight = Font::kHeight + 1;
constexpr int kRows = (kHeight - kHeaderHeight - kSoftHeight) / kRowHeight;
}  // namespace display

constexpr int kMsgScreenClosed = 152;

// Titles and soft key labels are 8-bit texts in the phone's code page, or in UTF-8 where the firmware's own
// texts for other languages need it (a text that is valid UTF-8 with characters beyond ASCII is read as such).
std::u16string screen_text(std::string_view text);
// A character and its parameter that set a menu text apart (the chooser's folders).
constexpr char16_t kTextAttribute = 0xE008;

struct MenuRow {
  std::u16string text;
  std::vector<int> icons;  // picture numbers, as the item's icon list gives them
  int icon = -1;           // index into icons
  fw::word record = 0;     // the firmware's record of the item, its handle for the item handler
  fw::word ws = 0;         // the firmware's text for the item handler
};

// Every address below is one in the phone's memory: the deliverable's records are read through it in the
// deliverable's layout, the firmware's records are made there in that layout.
struct Screen {
  enum class Kind { menu, input, drawn };
  int id = 0;
  Kind kind = Kind::menu;
  Image* image = nullptr;
  int task_id = 0;  // 0: no task to tell of its closing
  fw::word gui = 0;  // the handle its handlers get
  bool closed = false;

  fw::word header = 0;
  std::u16string title;
  SoftLabel soft[3];  // left, right, middle

  fw::word onkey = 0;
  fw::word ghook = 0;
  fw::word locret = 0;

  // menus
  bool dynamic = false;
  fw::word itemhandler = 0;  // dynamic menus
  std::vector<fw::word> procs;  // static menus: the item procedures
  MenuState cursor;
  std::map<int, MenuRow> rows;  // dynamic menus: the rows last drawn
  fw::word user = 0;
  fw::word option_proc = 0;  // the firmware's option menu of one program item
  fw::word option_user = 0;

  // input screens
  LineEditor lines;
  int line_top = 1;  // the first line shown
  fw::word view = 0;

  // drawn screens: the deliverable's record
  fw::word drawn = 0;
  std::vector<std::u16string> drawn_texts;

  std::vector<fw::word> blocks;  // the firmware's memory for this screen, freed with it
};

// The kind of a screen as the log and the dump name it.
const char* kind_name(Screen::Kind kind);

// A record of the firmware's handed to one call of a handler: zeroed, in the phone's memory while it lives.
class FirmwareRecord {
 public:
  FirmwareRecord(Phone& phone, std::size_t size);
  ~FirmwareRecord();
  FirmwareRecord(const FirmwareRecord&) = delete;
  FirmwareRecord& operator=(const FirmwareRecord&) = delete;
  fw::word address = 0;  // 0: the firmware had no memory for it

 private:
  Phone& phone_;
  void* block_;
};

class Ui : public Screens {
 public:
  explicit Ui(Phone& phone);
  ~Ui() override;

  // ---- Screens
  void key(int event, int code) override;
  void type(const std::u16string& text) override;
  void dump(Log& log) override;
  bool shot(const std::string& png_path) override;
  void image_gone(Image* image) override;
  void popup(int kind, const std::string& text) override;
  Frame frame() override;

  // ---- for the services
  Phone& phone() { return phone_; }
  Canvas& canvas() { return canvas_; }
  // A new screen of the calling image on top; logs it and runs its creation.
  Screen& open(std::unique_ptr<Screen> screen);
  void close(Screen& screen, int code);
  Screen* top() { return stack_.empty() ? nullptr : stack_.back().get(); }
  const std::vector<std::shared_ptr<Screen>>& open_screens() const { return stack_; }
  // The open screen of a handle; fails the caller when there is none.
  Screen& by_gui(fw::word gui);
  // Firmware memory (phone-owned, zeroed) that lives as long as the screen: its address.
  fw::word firmware_block(Screen& screen, std::size_t size);
  // A wide text record of the firmware's and its body, in the deliverables' layout.
  fw::word firmware_text(Screen& screen, std::uint16_t capacity);
  void release_block(Screen& screen, fw::word block);
  void release_text(Screen& screen, fw::word ws);
  void changed() { dirty_ = true; }
  // Soft key labels from a table of the deliverable's.
  void read_softkeys(Screen& screen, fw::word table);
  // A soft key record of the deliverable's at `address`.
  SoftLabel read_softkey(fw::word address);
  // An 8-bit text of the deliverable's read as far as it is readable memory.
  std::string read_text(fw::word address, std::size_t max);
  // Texts drawn while a drawn screen draws itself, for the dump.
  void drawn_text(const std::u16string& text);

  void send_event(Screen& screen, int event);
  // Runs a handler of the screen's image under the phone's fault containment; what it returned.
  int call(Screen& screen, fw::word procedure, std::initializer_list<fw::word> arguments);
  // Calls a method of a drawn screen, `pick(methods)` of its method table, with the screen's record and `more`.
  template <typename Pick>
  int call_method(Screen& screen, Pick pick, std::initializer_list<fw::word> more = {});

 private:
  void dispatch_key(Screen& screen, int event, int code);
  int call_key(Screen& screen, fw::word softkey, int event, int code);
  void firmware_soft(Screen& screen, std::uint16_t code);
  void firmware_key(Screen& screen, int event, int code);
  void after_input(Screen& screen);
  void activate_soon();
  void activate_top();
  void destroy(Screen& screen);
  void refresh_title(Screen& screen);
  void refresh_rows(Screen& screen);
  void prepare();
  void render();
  void render_menu(Screen& screen);
  void render_input(Screen& screen);
  int first_line(Screen& screen);
  void render_drawn(Screen& screen);
  void render_chrome(Screen& screen);
  void render_popup();
  std::vector<std::string> dump_body(Screen& screen);

  Phone& phone_;
  Canvas canvas_;
  std::vector<std::shared_ptr<Screen>> stack_;
  std::vector<std::shared_ptr<Screen>> closing_;  // kept until the handlers that closed them return
  int next_id_ = 1;
  bool dirty_ = true;
  bool activation_pending_ = false;
  Screen* drawing_ = nullptr;
  std::u16string popup_text_;
  Scheduler::Key popup_timer_{};
  bool popup_shown_ = false;
};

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

}  // namespace phonesim
