// The firmware's wide text record on the emulator's side: made, read and written through the phone's memory, in
// the callers' layout.
#pragma once

#include <optional>
#include <string>

#include "frame/firmware.h"

namespace phonesim {

class Phone;

// A record and its body of `capacity` characters, both allocated for the calling image; 0 when there is no memory.
fw::word wide_text_new(Phone& phone, std::uint16_t capacity);
void wide_text_free(Phone& phone, fw::word ws);
std::u16string wide_text_read(Phone& phone, fw::word ws);
// The same without failing the caller: nothing where the record or its body is no memory.
std::optional<std::u16string> wide_text_peek(Phone& phone, fw::word ws);
// Writes as much of `text` as the capacity takes; returns the length written.
std::size_t wide_text_write(Phone& phone, fw::word ws, const std::u16string& text);

}  // namespace phonesim
