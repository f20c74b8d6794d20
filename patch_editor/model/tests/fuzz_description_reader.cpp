// Any bytes as the description file: read, laid out as settings images, one patch rebuilt, freed; nothing may be
// read or written outside a buffer and nothing may stay allocated.
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/tests/fuzz_catalogue.h"

using namespace tarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static phonesim::testing::TestPhone phone;
  phone.put("0:\\Misc\\Patches\\ptc\\configs.txt", std::string(reinterpret_cast<const char*>(data), size));
  take_settings_image();
  if (readConfig(0) == kLoaded) {
    for (PatchConfig* p = ptcfgtop; p; p = p->next) {
      fw::zeromem(ptc_buf, kSettingsImageSize);
      fillItemDataToBuf(p->root.items);
      initPatchItem(p->root.items);
      getPtcSize(p->root.items);
    }
    reloadThisPatch(ptcfgtop);
  }
  release_all_or_abort(phone);
  return 0;
}
