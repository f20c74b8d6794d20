#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/services_sound.h"
#include "phonesim/sound/sound.h"
#include "phonesim/testing/test_phone.h"

namespace phonesim {
namespace {

// An image that is never entered: the decoder's services only ask which image calls. Its data is the record the
// services fill for it.
struct Caller : Image {
  explicit Caller(const char* image_name) {
    name = image_name;
    begin = reinterpret_cast<word>(&info);
    end = begin + sizeof info;
    data = {{begin, end}};
  }
  std::int32_t call(word, std::initializer_list<word>) override { return 0; }
  fw::MP3FrameInfo info{};
};

// Two images beside each other, each calling the decoder's services as its code would.
class Decoder : public ::testing::Test {
 protected:
  void SetUp() override {
    register_decoder_services(phone);
    phone.log.set_listener([this](const std::string& line) { lines.push_back(line); });
  }
  word as(Caller& image, unsigned number, std::vector<word> args = {}) {
    word result = 0;
    phone.run_image_code(&image, [&] { result = phone.door(number, args.data(), static_cast<unsigned>(args.size())); });
    return result;
  }
  void gone(Caller& image) {
    for (auto& hook : phone.on_image_gone) hook(&image);
  }
  // Whether the image may still read the frame information through `instance`.
  bool answers(Caller& image, word instance) {
    as(image, fw::kDecoderFrameInfo, {instance, reinterpret_cast<word>(&image.info)});
    return !image.stopped;
  }

  testing::TestPhone card;
  Phone& phone = card.phone();
  Caller first{"First"}, second{"Second"};
  std::vector<std::string> lines;
};

TEST_F(Decoder, EachImageKeepsAnInstanceOfItsOwn) {
  const word mine = as(first, fw::kDecoderAllocate);
  const word theirs = as(second, fw::kDecoderAllocate);
  EXPECT_NE(mine, 0u);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(as(first, fw::kDecoderAllocate), mine) << "a play-through's start clears the instance, not a new one";
  // The first ring closes and releases its decoder: the second decodes on.
  as(first, fw::kDecoderFree);
  EXPECT_TRUE(answers(second, theirs));
  EXPECT_FALSE(answers(first, theirs));
  EXPECT_EQ(lines.back(), "0 fault First \"not the decoder's instance\"");
}

TEST_F(Decoder, AnImageGoneTakesItsInstanceWithIt) {
  const word mine = as(first, fw::kDecoderAllocate);
  const word theirs = as(second, fw::kDecoderAllocate);
  // Freed or faulted alike: the image is gone and so is its decoder.
  gone(first);
  EXPECT_FALSE(answers(first, mine));
  EXPECT_TRUE(answers(second, theirs));
}

}  // namespace
}  // namespace phonesim
