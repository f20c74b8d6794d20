/*
 * Makes, frees, reads and writes the firmware's wide text records in the phone's memory, in the
 * layout that `phone.in_layout` picks for the caller. A record holds the address of a body, two
 * markers and a capacity. The body's first 16-bit unit is the length, and the characters follow
 * it. Both readers go through `read_text` and differ only in how they reach bytes:
 * `wide_text_read` checks the memory, while `wide_text_peek` takes host bytes at aligned addresses
 * only. Writing checks that the record and its whole body can be written before it copies
 * anything.
 */
#include "phonesim/core/wide_text.h"

#include <algorithm>
#include <cstring>

#include "phonesim/core/phone.h"

namespace phonesim {

namespace {

// The record at `address` and its body, checked for `units` 16-bit units (the length unit included) that the
// firmware writes.
template <typename L>
struct Record {
  fw::BasicWideText<L>* ws;
  std::uint16_t* body;
};

// Checks the record itself and `units` units of its body for writing, so a caller can write
// anywhere in that span afterwards.
template <typename L>
Record<L> checked(Phone& phone, fw::word address, std::size_t units) {
  auto* ws = &record<fw::BasicWideText<L>>(phone, address, "wide text");
  auto* body = reinterpret_cast<std::uint16_t*>(
      phone.check_writable(address_field(ws->body), units * 2, "wide text body", alignof(std::uint16_t)));
  return {ws, body};
}

// The text of the record at `address`; `bytes(address, size, alignment, what)` gives the host bytes or null
// (nothing).
template <typename Bytes>
std::optional<std::u16string> read_text(Phone& phone, fw::word address, Bytes&& bytes) {
  return phone.in_layout([&]<typename L>() -> std::optional<std::u16string> {
    using WideText = fw::BasicWideText<L>;
    const auto* ws = reinterpret_cast<const WideText*>(bytes(address, sizeof(WideText), alignof(WideText), "wide text"));
    if (!ws) return std::nullopt;
    const fw::word body_address = address_field(ws->body);
    const auto* head = reinterpret_cast<const std::uint16_t*>(bytes(body_address, 2, 2, "wide text body"));
    if (!head) return std::nullopt;
    // A length unit larger than the capacity is cut to the capacity: with a length of 50 and a
    // capacity of 20, only 20 characters are read.
    const std::size_t length = std::min<std::size_t>(head[0], ws->capacity);
    // The body is fetched again at its full size because only the length unit was known before; a
    // length of 3 needs (3 + 1) * 2 = 8 bytes.
    const auto* body = reinterpret_cast<const std::uint16_t*>(bytes(body_address, (length + 1) * 2, 2, "wide text body"));
    if (!body) return std::nullopt;
    std::u16string text(length, u'\0');
    // `body + 1` skips the length unit.
    std::memcpy(text.data(), body + 1, length * 2);
    return text;
  });
}

}  // namespace

fw::word wide_text_new(Phone& phone, std::uint16_t capacity) {
  return phone.in_layout([&]<typename L>() -> fw::word {
    auto* ws = static_cast<fw::BasicWideText<L>*>(
        phone.heap.allocate(sizeof(fw::BasicWideText<L>), phone.caller(), phone.call_sites()));
    if (!ws) return 0;
    auto* body = static_cast<std::uint16_t*>(
        phone.heap.allocate((capacity + 1u) * 2, phone.caller(), phone.call_sites()));
    if (!body) {
      // Without a body the record is released again, so a failed call leaves no half-made text on
      // the heap.
      phone.heap.release(phone.address_of(ws));
      return 0;
    }
    *ws = {};
    ws->body = as_field<decltype(ws->body)>(phone.address_of(body));
    ws->marker1 = fw::kNameMarker1;
    ws->marker2 = fw::kNameMarker2;
    ws->capacity = capacity;
    // A new text is empty.
    body[0] = 0;
    return phone.address_of(ws);
  });
}

void wide_text_free(Phone& phone, fw::word address) {
  phone.in_layout([&]<typename L>() {
    auto* ws = phone.check_memory(address, sizeof(fw::BasicWideText<L>), "wide text", alignof(fw::BasicWideText<L>));
    bool found = false;
    Image* owner = phone.heap.owner(address, found);
    if (!found) phone.fail("free of a wide text that was not made by the firmware");
    // Its owner may have pointed the body elsewhere: what it points at goes only if that is the owner's too.
    const fw::word body = address_field(reinterpret_cast<fw::BasicWideText<L>*>(ws)->body);
    if (const Image* holder = phone.owner_of(body); holder != owner)
      phone.fail("free of a wide text whose body " +
                 (holder ? "lies in the memory of the image " + holder->name : std::string("its owner does not hold")));
    phone.heap.release(body);
    phone.heap.release(address);
  });
}

std::u16string wide_text_read(Phone& phone, fw::word address) {
  return *read_text(phone, address, [&](fw::word at, std::size_t size, std::size_t alignment, const char* what) {
    return phone.check_memory(at, size, what, alignment);
  });
}

std::optional<std::u16string> wide_text_peek(Phone& phone, fw::word address) {
  return read_text(phone, address, [&](fw::word at, std::size_t size, std::size_t alignment, const char*) {
    // A misaligned address gives nothing here instead of failing the caller.
    return at % alignment ? nullptr : phone.memory().host(at, size);
  });
}

std::size_t wide_text_write(Phone& phone, fw::word address, const std::u16string& text) {
  return phone.in_layout([&]<typename L>() {
    // Only the length unit is checked at first, just enough to read the capacity that sizes the
    // full check.
    const std::uint16_t capacity = checked<L>(phone, address, 1).ws->capacity;
    const Record<L> all = checked<L>(phone, address, capacity + 1u);
    // Text beyond the capacity is dropped: a capacity of 5 and an 8-character text write 5 units
    // and a length of 5.
    const std::size_t length = std::min<std::size_t>(text.size(), capacity);
    std::memcpy(all.body + 1, text.data(), length * 2);
    all.body[0] = static_cast<std::uint16_t>(length);
    return length;
  });
}

}  // namespace phonesim
