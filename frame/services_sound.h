// Services of the phone's sound and signalling devices: the melody player, lights, vibration, the call state and
// the key hook that sees key events before any screen.
#pragma once

#include "frame/service_table.h"

namespace fw {

/* melody player */
// Plays the WAVE image at `image` (`bytes` long); `kind` and `flags` are the firmware's and passed as given.
inline void play_melody(unsigned kind, const void* image, std::size_t bytes, unsigned flags) {
  call<0x99>(kind, image, bytes, flags, 0, 0);
}

/* MPEG audio decoder */
// The phone offers its Layer III decoder as a platform interface. The firmware has no numbers for it, so these are
// the project's own, above every firmware service (docs/phone-images.md); the phone's build of the ringtone player
// reaches the decoder through them.
constexpr unsigned kDecoderAllocate = 0x10010;  // () -> the cleared decoder instance
constexpr unsigned kDecoderFindSync = 0x10011;  // (buffer, count) -> offset of the first sync word, or -1
constexpr unsigned kDecoderDecode = 0x10012;    // (instance, &input, &bytes left, output, 0) -> 0 or an error
constexpr unsigned kDecoderFrameInfo = 0x10013; // (instance, seven words to fill)
constexpr unsigned kDecoderFree = 0x10014;      // () releases the instance

/* lights and vibration */
inline void set_light(int device, int level) { call<0x08>(device, 1, level, 0); }
inline void vibra_signal(int signal) { call<0x32>(1, 0, 0, signal, 0); }

/* calls */
// Nonzero while a call rings or is in progress.
inline int call_in_progress() { return static_cast<int>(call<0x6E>()); }

/* key hook */
using KeyHook = int (*)(int code, int event);
inline void add_keyhook(KeyHook hook) { call<0x12B>(hook); }
inline void remove_keyhook(KeyHook hook) { call<0x12D>(hook); }

}  // namespace fw
