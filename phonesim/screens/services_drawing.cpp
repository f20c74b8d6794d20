// Drawn screens and the drawing services their draw methods use.
#include <map>

#include "phonesim/core/wide_text.h"
#include "phonesim/screens/services.h"
#include "phonesim/screens/ui.h"

namespace phonesim {

namespace {

// Every font of phonesim's firmware is the display font.
constexpr int kFontHeight = Font::kHeight;

// Argument i must point to four readable bytes. They become the colour in order, the last being
// the a field that 0x14C tests before painting paper.
Rgba colour(const Args& a, unsigned i) {
  const auto* bytes = a.ptr<std::uint8_t>(i, 4);
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// What a drawing object holds until it is drawn.
struct PictureObject {
  Box place{};
  fw::word picture = 0;  // the deliverable's record
  // These defaults hold until 0x14B sets both colours.
  Rgba ink{0, 0, 0, 100};
  Rgba paper{0, 0, 0, 0};
};

// A picture record of the deliverable's and the bits it points to, checked.
struct PictureBits {
  int width;
  int height;
  const std::uint8_t* bitmap;
};
PictureBits picture_at(Phone& phone, fw::word address) {
  return phone.in_layout([&]<typename L>() {
    const auto& picture = record<const fw::BasicPicture<L>>(phone, address, "picture");
    // Only one-bit pictures are accepted; any other depth goes to fail.
    if (picture.bits_per_pixel != 1) phone.fail("picture of more than one bit a pixel");
    // Rows are padded to whole bytes. A picture 10 pixels wide and 3 high needs (10 + 7) / 8 = 2
    // bytes a row, 6 in all, and the whole bitmap is checked before its pointer is returned.
    const std::size_t size = static_cast<std::size_t>((picture.width + 7) / 8) * picture.height;
    return PictureBits{picture.width, picture.height,
                       phone.check_memory(address_field(picture.bitmap), size, "picture bitmap")};
  });
}

}  // namespace

// The lambdas hold ui by reference and the drawing objects through a shared map, so both outlive
// this call.
void register_drawing_services(Phone& phone, Ui& ui) {
  // Opening the screen calls its create method.
  phone.add_service(0x137, [&ui](Phone& p, const Args& a) {
    p.in_layout([&]<typename L>() {
      const auto& gui = record<const fw::BasicDrawnGui<L>>(p, a[0], "drawn screen");
      const auto& m = record<const fw::BasicDrawnMethods<L>>(p, address_field(gui.methods), "drawn screen methods");
      // Every non-zero method of the screen must lie inside the calling image. With no caller
      // image, any non-zero method fails.
      Image* image = p.caller();
      for (fw::word method : {address_field(m.draw), address_field(m.create), address_field(m.close),
                              address_field(m.focus), address_field(m.unfocus), address_field(m.onkey),
                              address_field(m.destroy)})
        if (method && (!image || !image->contains(method))) p.fail("drawn screen method outside the image");
    });
    auto screen = std::make_unique<Screen>();
    screen->kind = Screen::Kind::drawn;
    screen->drawn = a[0];
    // The drawn record's address serves both as the drawn screen and as its gui. The service
    // returns the id that open gives back, not that address.
    screen->gui = a[0];
    return static_cast<fw::word>(ui.open(std::move(screen)).id);
  }, RunsImageCode::yes);
  // One font height is reported, whatever font is asked for.
  phone.add_service(0x1C5, [](Phone&, const Args&) { return fw::word{kFontHeight}; });
  phone.add_service(0x131, [](Phone&, const Args& a) {
    auto* out = a.out<std::uint8_t>(4, 4);
    // Copies the low byte of each of the first four arguments into the four-byte block at argument
    // 4.
    for (unsigned i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(a[i]);
    return fw::word{0};
  });
  phone.add_service(0x134, [&ui](Phone&, const Args& a) {
    const Box box{a.i32(0), a.i32(1), a.i32(2), a.i32(3)};
    // The fill comes first, so the outline in the colour at argument 5 is drawn over the fill
    // colour from argument 6.
    ui.canvas().fill(box, colour(a, 6));
    ui.canvas().outline(box, colour(a, 5));
    return fw::word{0};
  });
  phone.add_service(0x150, [&ui](Phone&, const Args& a) {
    const auto* r = a.ptr<fw::Rect>(0);
    ui.canvas().round_rect({r->x, r->y, r->x2, r->y2}, a.i32(1), a.i32(2), colour(a, 4), colour(a, 5));
    return fw::word{0};
  });
  phone.add_service(0x135, [&ui](Phone&, const Args& a) {
    ui.canvas().line(a.i32(0), a.i32(1), a.i32(2), a.i32(3), colour(a, 5));
    return fw::word{0};
  });
  phone.add_service(0x14C, [&ui](Phone& p, const Args& a) {
    const std::u16string text = wide_text_read(p, a[0]);
    const auto* r = a.ptr<fw::Rect>(1);
    const Box box{r->x, r->y, r->x2, r->y2};
    const Rgba paper = colour(a, 5);
    // Paper is painted only when its a field is non-zero. It is one font height tall and only as
    // wide as the text, cut at the box's right edge: a 30-pixel text at x 10 in a box ending at 25
    // fills x 10 to 25.
    if (paper.a) ui.canvas().fill({box.x, box.y, std::min(box.x + ui.canvas().font().width(text) - 1, box.x2), box.y + kFontHeight - 1}, paper);
    ui.canvas().text(box, text, colour(a, 4));
    // Besides being painted, the text is handed to the Ui.
    ui.drawn_text(text);
    return fw::word{0};
  });
  phone.add_service(0x133, [](Phone&, const Args& a) {
    // Turns x, y, width and height into a rectangle whose corners are both inclusive, so x 5 with
    // width 10 gives x2 14.
    auto* r = a.out<fw::Rect>(0);
    *r = {static_cast<std::int16_t>(a.i32(1)), static_cast<std::int16_t>(a.i32(2)),
          static_cast<std::int16_t>(a.i32(1) + a.i32(3) - 1), static_cast<std::int16_t>(a.i32(2) + a.i32(4) - 1)};
    return fw::word{0};
  });
  // Objects are keyed by the address of their record and shared by the three object services
  // below.
  auto objects = std::make_shared<std::map<fw::word, PictureObject>>();
  phone.add_service(0x151, [objects](Phone& p, const Args& a) {
    // The record and the picture are checked now. Making an object again at the same address
    // replaces it whole, which also resets its colours to the defaults.
    a.ptr(0, p.record_size<fw::BasicDrawObject>());
    const auto* r = a.ptr<fw::Rect>(1);
    picture_at(p, a[3]);
    (*objects)[a[0]] = {{r->x, r->y, r->x2, r->y2}, a[3]};
    return fw::word{0};
  });
  phone.add_service(0x14B, [objects](Phone& p, const Args& a) {
    // Colours can only be set on an object made by 0x151 at the same address.
    auto object = objects->find(a[0]);
    if (object == objects->end()) p.fail("drawing object not made");
    object->second.ink = colour(a, 1);
    object->second.paper = colour(a, 2);
    return fw::word{0};
  });
  phone.add_service(0x12A, [&ui, objects](Phone& p, const Args& a) {
    auto object = objects->find(a[0]);
    if (object == objects->end()) p.fail("drawing object not made");
    const PictureObject& o = object->second;
    // The picture is the deliverable's and may have gone since the object was made.
    const PictureBits picture = picture_at(p, o.picture);
    // Drawing starts at the top-left of the place, at the picture's own size; the place's right
    // and bottom edges are not used.
    ui.canvas().bitmap(o.place.x, o.place.y, picture.width, picture.height, picture.bitmap, o.ink, o.paper);
    return fw::word{0};
  });
}

}  // namespace phonesim
