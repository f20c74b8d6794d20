// Any bytes as a settings file of a patch that uses every stored kind (with sizes at and beyond the records'
// capacities): read into the catalogue, written back, freed.
#include "patch_editor/model/description_reader.h"
#include "patch_editor/model/tests/fuzz_catalogue.h"

using namespace tarvel;

namespace {

const char* const kDescription =
    "{p=Fuzz id=fuzz}{1 cb A}{1.7 cb B}{1.8 cb C}{2 xy2 P}{6 b B1}{7 i N}{11 o O a=1 b=2}{12 co Col}{16 a Ad}"
    "{20 s S ml=500}{150 s S0}{170 u U ml=900}{430 u U0}{470 h H ml=999}{600 h H0}{610 sf F ml=300}"
    "{700 sf F0}{760 sd D}{820 ms T}{824 byte(999) BA}{960 sl Sl}{961 int(999) IA}{1500 xy X}"
    "{1502 const K size=9}{1506 const K1}{sm S}{1507 b In}{endsm}{2040 s End ml=100}{2047 i Over}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static phonesim::testing::TestPhone phone;
  static bool described = false;
  if (!described) {
    phone.put("0:\\Misc\\Patches\\ptc\\configs.txt", kDescription);
    described = true;
  }
  phone.put("0:\\Misc\\Patches\\ptc\\0000fuzz.ptc", std::string(reinterpret_cast<const char*>(data), size));
  take_settings_image();
  if (getAllPatchData() == kLoaded) {
    ptcfgtop->changed = size & 1;
    savePatchConfig(ptcfgtop);
  }
  release_all_or_abort(phone);
  return 0;
}
