// What every fuzz target of the model does around one input: the settings image to work in, then the catalogue
// freed and nothing left allocated (a leak stops the fuzzer like a crash).
#pragma once

#include <cstdlib>

#include "frame/services.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/stored_settings.h"
#include "phonesim/testing/test_phone.h"

namespace tarvel {

inline void take_settings_image() { ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize)); }

inline void release_all_or_abort(phonesim::testing::TestPhone& phone) {
  freeCatalogue();
  patch_n = 0;
  fw::mfree(ptc_buf);
  ptc_buf = nullptr;
  if (phone.phone().heap.release_all(nullptr).blocks != 0) std::abort();
}

}  // namespace tarvel
