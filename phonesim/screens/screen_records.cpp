// The deliverables' records a screen is made from (titles, soft keys, texts), read from phone memory in their layout.
#include <algorithm>

#include "phonesim/core/codepages.h"
#include "phonesim/screens/ui.h"

namespace phonesim {

namespace {

// Splits the text into UTF-8 sequences by their lead bytes and checks each continuation byte. It
// reports through wide whether any sequence longer than one byte was seen.
bool valid_utf8(std::string_view text, bool& wide) {
  wide = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A lead byte not matching any pattern fails. So does a sequence whose continuation bytes
    // would run past the end.
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    wide = wide || more > 0;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

}  // namespace

// Text is decoded as UTF-8 only when it is valid and holds a multibyte sequence. Plain ASCII and
// invalid bytes both go through to_utf16 instead.
std::u16string screen_text(std::string_view text) {
  bool wide = false;
  return valid_utf8(text, wide) && wide ? utf8_to_utf16(text) : to_utf16(text);
}

std::string Ui::read_text(fw::word address, std::size_t max) {
  std::string text;
  // Reading stops at a zero byte, after max bytes, or at the first byte not handed out. A string
  // running into memory that is not handed out is therefore cut short rather than failing.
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
  // A non-zero text address that is not handed out is taken as a picture number, and the label
  // text is left empty.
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
    // At most three keys are read, whatever the table's count says. Their whole array is checked
    // before any key is read.
    const std::size_t count = std::min<std::size_t>(t.count, 3);
    phone_.check_memory(address_field(t.keys), count * sizeof(fw::BasicSoftKey<L>), "soft key table");
    return std::pair<fw::word, std::size_t>{address_field(t.keys), count};
  });
  const std::size_t size = phone_.record_size<fw::BasicSoftKey>();
  for (std::size_t i = 0; i < count; ++i) screen.soft[i] = read_softkey(keys + i * size);
}

void Ui::refresh_title(Screen& screen) {
  // The title is refreshed only when the whole header record is handed out; otherwise the old
  // title stays.
  if (!screen.header || !phone_.handed_out(screen.header, phone_.record_size<fw::BasicHeader>())) return;
  const fw::word text = phone_.in_layout([&]<typename L>() {
    return address_field(record<const fw::BasicHeader<L>>(phone_, screen.header, "header").text);
  });
  screen.title = screen_text(read_text(text, 128));
}

}  // namespace phonesim
