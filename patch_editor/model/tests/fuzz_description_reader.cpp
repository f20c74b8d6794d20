// Any bytes as the description file: read, laid out as settings images, one patch rebuilt, freed; nothing may be
// read or written outside a buffer and nothing may stay allocated.
#include <cstdlib>

#include "frame/services.h"
#include "patch_editor/model/catalogue.h"
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/stored_settings.h"
#include "phonesim/testing/test_phone.h"

using namespace tarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static phonesim::testing::TestPhone phone;
  phone.put("0:\\Misc\\Patches\\ptc\\configs.txt", std::string(reinterpret_cast<const char*>(data), size));
  ptc_buf = static_cast<std::uint8_t*>(fw::malloc(kSettingsImageSize));
  if (readConfig(0)) {
    for (PatchConfig* p = ptcfgtop; p; p = p->next) {
      fw::zeromem(ptc_buf, kSettingsImageSize);
      fillItemDataToBuf(p->root.items);
      initPatchItem(p->root.items);
      getPtcSize(p->root.items);
    }
    reloadThisPatch(ptcfgtop);
  }
  freeCatalogue();
  patch_n = 0;
  fw::mfree(ptc_buf);
  ptc_buf = nullptr;
  if (phone.phone().heap.release_all(nullptr).blocks != 0) std::abort();
  return 0;
}
