// Arbitrary bytes as the MP3 file: the stream decodes and encodes them into ring blocks as a refill would, and
// must end, whatever they hold, without touching memory it does not own.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/services.h"
#include "phonesim/sound/sound.h"
#include "phonesim/testing/test_phone.h"
#include "ringtone_player/streaming.h"

namespace {

phonesim::testing::TestPhone& phone() {
  static phonesim::testing::TestPhone* the_phone = [] {
    auto* test_phone = new phonesim::testing::TestPhone;
    phonesim::register_decoder_services(test_phone->phone());
    return test_phone;
  }();
  return *the_phone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane;
  phone().put("4:\\Music\\fuzz.mp3", std::string(reinterpret_cast<const char*>(data), size));
  std::strcpy(filename, "4:\\Music\\fuzz.mp3");
  AllocateStreamBuffers();
  std::uint8_t* ring = imabuff + kHeaderBytes;
  Mp3Init();
  // Halves until the input has ended: a byte of input makes at most a frame, so this bound is never the one met.
  for (std::size_t half = 0; !MP3EOF && half < 4 + size / 16; ++half)
    fill_blocks(ring, (half % 2) * kHalfBytes, (half % 2 + 1) * kHalfBytes);
  FreeMp3();
  FreeStreamBuffers();
  return 0;
}
