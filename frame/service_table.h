// The table of firmware services: each number, the name the frame gives it and the shape of its words. It is the
// one definition of what a service takes. The frame's named services call through `fw::call`, which does not
// compile with another count of words than the table gives: on the phone the firmware reads its argument
// registers whatever the caller loaded, so a word left out would reach it as whatever the register held before.
// phonesim's trace shows each call by the same table.
#pragma once

#include <iterator>

#include "frame/device_words.h"
#include "frame/firmware.h"

namespace fw {

// A service's shape: one letter per word it takes, then the result's letter after a '='.
//   d  signed decimal            x  hexadecimal               t  8-bit text (phone code page)
//   w  wide text record          p  address                   v  a word that may be a number or an address
//   f  a heap block the call frees
struct Service {
  unsigned number;
  const char* name;
  const char* shape;
};

// The phone offers its Layer III decoder as a platform interface. The firmware has no numbers for it, so these are
// the project's own, above every firmware service (docs/phone-images.md).
constexpr unsigned kDecoderAllocate = 0x10010;
constexpr unsigned kDecoderFindSync = 0x10011;
constexpr unsigned kDecoderDecode = 0x10012;
constexpr unsigned kDecoderFrameInfo = 0x10013;
constexpr unsigned kDecoderFree = 0x10014;

// The names are the frame's own (frame/services*.h and the deliverables' service headers), so a trace line leads
// to the call in a deliverable's source. Slots (0x8000 + n) are read with `slot`, and take no words.
inline constexpr Service kServices[] = {
    {0x08, "set_light", "dddd=d"},
    {0x0A, "fopen", "txxp=d"},
    {0x0B, "fread", "dpdp=d"},
    {0x0C, "fwrite", "dpdp=d"},
    {0x0D, "fclose", "dp=d"},
    {0x0F, "lseek", "dddpp=d"},
    {0x10, "mkdir", "tp=d"},
    {0x12, "get_attributes", "tpp=d"},
    {0x13, "set_attributes", "txp=d"},
    {0x14, "malloc", "d=p"},
    {0x15, "mfree", "f=d"},
    {0x18, "strchr", "td=p"},
    {0x1A, "strcpy", "tt=p"},
    {0x1B, "strlen", "t=d"},
    {0x32, "vibra_signal", "ddddd=d"},
    {0x4D, "start_timer", "pdp=d"},
    {0x4E, "msg_box", "dt=d"},
    {0x5C, "cpu_clock", "=d"},
    {0x5D, "cpu_load", "=d"},
    {0x6B, "find_first", "ptp=d"},
    {0x6C, "find_next", "pp=d"},
    {0x6D, "find_close", "pp=d"},
    {0x6E, "call_in_progress", "=d"},
    {0x84, "file_size", "tpp=d"},
    {0x8E, "rename", "ttp=d"},
    {0x91, "isdir", "tp=d"},
    {0x99, "play_melody", "dpdxdd=d"},
    {0xA3, "ws_2str", "wpd=d"},
    {0xB4, "get_date_time", "pp=d"},
    {0xB6, "get_profile", "=d"},
    {0xB7, "set_profile", "d=d"},
    {0xBE, "run_patch_scanner", "=d"},
    {0x100, "send", "xdxv=d"},
    {0x107, "create_task", "ppd=d"},
    {0x116, "strncpy", "ptd=p"},
    {0x11D, "zeromem", "pd=d"},
    {0x11E, "memcpy", "ppd=d"},
    {0x11F, "ws_copy", "ww=d"},
    {0x124, "wsprintf", "wt=d"},
    {0x125, "alloc_ws", "d=p"},
    {0x129, "free_ws", "f=d"},
    {0x12A, "draw_object", "p=d"},
    {0x12B, "add_keyhook", "p=d"},
    {0x12D, "remove_keyhook", "p=d"},
    {0x131, "compose_colour", "ddddp=d"},
    {0x133, "make_rect", "pdddd=d"},
    {0x134, "draw_rect", "ddddxpp=d"},
    {0x135, "draw_line", "ddddxp=d"},
    {0x137, "create_drawn", "pd=d"},
    {0x13B, "close_top", "d=d"},
    {0x13F, "drawn_redraw", "=d"},
    {0x146, "lock_sched", "=d"},
    {0x147, "unlock_sched", "=d"},
    {0x148, "show_msg", "dt=d"},
    {0x14B, "object_colours", "ppp=d"},
    {0x14C, "draw_text", "wpddpp=d"},
    {0x150, "draw_round_rect", "pddxpp=d"},
    {0x151, "picture_object", "ppdp=d"},
    {0x152, "create_menu", "ppddp=d"},
    {0x163, "lines_new", "ppp=d"},
    {0x164, "line_prepare", "p=d"},
    {0x165, "line_set", "pdxwd=d"},
    {0x166, "lines_add", "pp=d"},
    {0x167, "create_input", "pppdd=d"},
    {0x169, "line_view", "pd=p"},
    {0x16B, "unlink", "tp=d"},
    {0x16C, "str_2ws", "wtd=d"},
    {0x171, "queue", "pvv=d"},
    {0x172, "redraw", "=d"},
    {0x17F, "on_focus_gained", "=d"},
    {0x180, "choice_entry", "pd=d"},
    {0x181, "set_line_text", "pdw=d"},
    {0x182, "focused_line", "p=d"},
    {0x184, "line_set_choice", "pdxwddd=d"},
    {0x18C, "stop_timer", "p=d"},
    {0x18F, "menu_cursor", "p=d"},
    {0x195, "menu_item_icon", "pdd=d"},
    {0x196, "menu_redraw", "p=d"},
    {0x197, "menu_item", "pd=p"},
    {0x198, "menu_item_ws", "pd=p"},
    {0x199, "menu_item_icons", "pp=d"},
    {0x19A, "menu_item_text", "pwd=d"},
    {0x19B, "set_focus", "pd=d"},
    {0x1C4, "menu_set_cursor", "pd=d"},
    {0x1C5, "font_height", "d=d"},
    {0x1C6, "focused_line_view", "p=p"},
    {0x1CA, "line_option_1", "pd=d"},
    {0x1CC, "line_option_2", "pd=d"},
    {0x1CE, "line_options_apply", "p=d"},
    {0x1D3, "cursor_position", "p=d"},
    {0x1D8, "line_busy", "p=d"},
    {0x1DC, "set_softkey", "ppd=d"},
    {0x1DD, "menu_user", "p=p"},
    {0x1DE, "set_other_line_text", "pdw=d"},
    {0x1E4, "picture_of", "x=d"},
    {0x1E5, "option_menu", "ppp=d"},
    {0x1E6, "menu_set_count", "pd=d"},
    {0x1FC, "close_task", "d=d"},
    {0x21C, "line_scrolling", "p=d"},
    {0x221, "set_clock_low", "d=d"},
    {0x222, "set_clock_high", "d=d"},
    {0x296, "profile_name", "dwd=d"},
    // The phone's MPEG audio decoder, under the project's own numbers.
    {kDecoderAllocate, "xmp3_AllocateBuffers", "=p"},
    {kDecoderFindSync, "MP3FindSyncWord", "pd=d"},
    {kDecoderDecode, "MP3Decode", "ppppd=d"},
    {kDecoderFrameInfo, "MP3GetLastFrameInfo", "pp=d"},
    {kDecoderFree, "xmp3_FreeBuffers", "=d"},
    // Slots: words the firmware keeps, read through the same door.
    {0x8014, "malloc_address", "=p"},
    {0x8015, "mfree_address", "=p"},
    {0x8106, "task_root", "=p"},
    {0x8000 | fw::kBatterySlot, "battery_address", "=p"},
    {0x8000 | fw::kStatusSlot, "status_address", "=p"},
    {0x8188, "screen_width", "=d"},
    {0x8189, "screen_height", "=d"},
    {0x818A, "header_height", "=d"},
    {0x818B, "softkey_height", "=d"},
};

// Where the service of `number` lies in the table; the table's size for a number no service has. Indices, not
// pointers: a compiler that checks pointers for null at run time cannot compare them while compiling.
constexpr std::size_t index_of(unsigned number) {
  std::size_t i = 0;
  while (i < std::size(kServices) && kServices[i].number != number) ++i;
  return i;
}

// The service of `number` in the table; null for a number no service has.
inline const Service* find_service(unsigned number) {
  const std::size_t i = index_of(number);
  return i < std::size(kServices) ? &kServices[i] : nullptr;
}

// The count of words the service of `number` takes; -1 for a number no service has.
constexpr int words_of(unsigned number) {
  const std::size_t i = index_of(number);
  if (i == std::size(kServices)) return -1;
  int words = 0;
  while (kServices[i].shape[words] != '=') ++words;
  return words;
}

// Calls service `Number` with exactly the words it takes.
template <unsigned Number, typename... Args>
[[gnu::always_inline]] inline word call(Args... args) {
  static_assert(words_of(Number) >= 0, "no firmware service has this number");
  static_assert(static_cast<int>(sizeof...(Args)) == words_of(Number),
                "a firmware service is given every word it takes, no more");
  return service(Number, args...);
}

}  // namespace fw
