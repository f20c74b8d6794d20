/*
 * Wires the sound services into a phone: the decoder's services, one melody player shared by its
 * start service, a firmware word and the image-gone hook, then services that only log light and
 * vibration, and a list of key hooks kept per calling image.
 */
#include "phonesim/sound/sound.h"

#include <memory>

#include "frame/services_sound.h"
#include "phonesim/core/phone.h"
#include "phonesim/sound/melody_player.h"

namespace phonesim {

void attach_sound(Phone& phone) {
  register_decoder_services(phone);
  auto player = std::make_shared<MelodyPlayer>(phone);
  phone.add_service(0x99, [player](Phone& p, const Args& a) {
    const std::size_t bytes = a[2];
    player->start(p.caller(), a[1], a.ptr<std::uint8_t>(1, bytes), bytes);
    return word{0};
  });
  // Any family but C75 reads the player's parameter block at the X65 address.
  const std::uint32_t fixed = phone.options().family == "C75" ? fw::kPlayerParametersC75 : fw::kPlayerParametersX65;
  phone.firmware_words[fixed] = [player] { return player->parameter_block(); };
  phone.on_image_gone.push_back([player](Image* image) { player->image_gone(image); });

  // Light (device, 1, level, 0) and vibration signal (1, 0, 0, signal, 0).
  phone.add_service(0x08, [](Phone& p, const Args& a) {
    p.log.event("light " + std::to_string(a.i32(0)) + " " + std::to_string(a.i32(2)));
    return word{0};
  });
  phone.add_service(0x32, [](Phone& p, const Args& a) {
    p.log.event("vibra " + std::to_string(a.i32(3)));
    return word{0};
  });

  phone.add_service(0x12B, [](Phone& p, const Args& a) {
    p.key_hooks.emplace_back(p.caller(), a.code(0));
    return word{0};
  });
  phone.add_service(0x12D, [](Phone& p, const Args& a) {
    const word hook = a[0];
    // Only the caller's entries with this hook go, every duplicate among them; other images' hooks
    // stay.
    std::erase_if(p.key_hooks, [&](const auto& entry) { return entry.first == p.caller() && entry.second == hook; });
    return word{0};
  });
}

}  // namespace phonesim
