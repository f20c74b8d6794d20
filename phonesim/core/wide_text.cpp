#include "phonesim/core/wide_text.h"

#include <algorithm>

#include "phonesim/core/phone.h"

namespace phonesim {

fw::WideText* wide_text_new(Phone& phone, std::uint16_t capacity) {
  auto* ws = static_cast<fw::WideText*>(phone.heap.allocate(sizeof(fw::WideText), phone.caller()));
  if (!ws) return nullptr;
  auto* body = static_cast<std::uint16_t*>(phone.heap.allocate((capacity + 1u) * 2, phone.caller()));
  if (!body) {
    phone.heap.release(ws);
    return nullptr;
  }
  *ws = {body, fw::kNameMarker1, fw::kNameMarker2, 0, capacity, 0};
  body[0] = 0;
  return ws;
}

void wide_text_free(Phone& phone, fw::WideText* ws) {
  bool found = false;
  phone.heap.owner(ws, found);
  if (!found) phone.fail("free of a wide text that was not made by the firmware");
  phone.heap.release(ws->body);
  phone.heap.release(ws);
}

std::u16string wide_text_read(Phone& phone, const fw::WideText& ws) {
  const auto body = reinterpret_cast<fw::word>(ws.body);
  phone.check_memory(body, 2, "wide text body");
  const std::size_t length = std::min<std::size_t>(ws.body[0], ws.capacity);
  phone.check_memory(body, (length + 1) * 2, "wide text body");
  return std::u16string(reinterpret_cast<const char16_t*>(ws.body + 1), length);
}

std::size_t wide_text_write(Phone& phone, fw::WideText& ws, const std::u16string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), ws.capacity);
  phone.check_memory(reinterpret_cast<fw::word>(ws.body), (ws.capacity + 1u) * 2, "wide text body");
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), ws.body + 1);
  ws.body[0] = static_cast<std::uint16_t>(length);
  return length;
}

}  // namespace phonesim
