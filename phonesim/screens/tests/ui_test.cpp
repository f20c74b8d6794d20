// The screens with a real deliverable on them: ScreenProbe, placed from the build's image folder.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>

#include "frame/services_screens.h"
#include "phonesim/core/phone.h"
#include "phonesim/screens/screens.h"

namespace phonesim {
namespace {

// Colours the ui paints for the header, the focused menu row and the pop-up. The tests compare
// single pixels against them.
constexpr std::uint32_t kHeaderColour = 0x203060;
constexpr std::uint32_t kFocusColour = 0x3060C0;
constexpr std::uint32_t kPopupColour = 0xFFFFE0;

class ProbePhone : public ::testing::Test {
 protected:
  // The log is kept quiet, but every line reaches the listener, so count can look for events such
  // as screen- 2 0.
  ProbePhone() : phone(options()) {
    phone.log.set_quiet(true);
    phone.log.set_listener([this](const std::string& line) { lines.push_back(line); });
    attach_screens(phone);
  }
  static Phone::Options options() {
    Phone::Options o;
    // The build supplies the folder that holds the probe's image.
    o.elf_dir = SCREEN_PROBE_DIR;
    return o;
  }
  // Runs one step after the press and after the release, so the work the ui queues for soon, such
  // as activating the new top screen and telling the task that a screen closed, has run before the
  // test looks.
  void tap(int key) {
    phone.key(fw::kKeyPressed, key);
    phone.run(1);
    phone.key(fw::kKeyReleased, key);
    phone.run(1);
  }
  // Frames are row-major, so pixel (x, y) is at y * width + x.
  std::uint32_t pixel(int x, int y) {
    const Screens::Frame frame = phone.screens()->frame();
    return frame.pixels[y * frame.width + x];
  }
  long count(const std::string& part) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  Phone phone;
  std::vector<std::string> lines;
};

TEST_F(ProbePhone, FrameAndShotShowTheTopScreen) {
  ASSERT_TRUE(phone.start("ScreenProbe", std::nullopt));
  const Screens::Frame frame = phone.screens()->frame();
  EXPECT_EQ(frame.width, 132);
  EXPECT_EQ(frame.height, 176);
  EXPECT_EQ(pixel(0, 0), kHeaderColour);
  EXPECT_EQ(pixel(130, 19), kFocusColour);  // the first row has the cursor
  tap(fw::kKeyDown);
  EXPECT_NE(pixel(130, 19), kFocusColour);
  // Menu rows are 17 pixels apart, so the next row's focus shows at 19 + 17.
  EXPECT_EQ(pixel(130, 19 + 17), kFocusColour);

  const std::string path = ::testing::TempDir() + "/probe.png";
  ASSERT_TRUE(phone.screens()->shot(path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 132u);
  EXPECT_EQ(image.height, 176u);
  png_image_free(&image);
}

TEST_F(ProbePhone, PopupCoversTheScreensForTwoSeconds) {
  ASSERT_TRUE(phone.start("ScreenProbe", std::nullopt));
  phone.screens()->popup(1, "Hello");
  EXPECT_EQ(pixel(8, 88), kPopupColour);
  phone.run(431);
  // The pop-up lasts 432 ticks, so it still shows after 431 and is gone after one more.
  EXPECT_EQ(pixel(8, 88), kPopupColour);
  phone.run(1);
  EXPECT_NE(pixel(8, 88), kPopupColour);
}

TEST_F(ProbePhone, ClosingTellsOnlyTheTaskThatOpenedTheScreen) {
  ASSERT_TRUE(phone.start("ScreenProbe", std::nullopt));
  ASSERT_TRUE(phone.start("ScreenProbe", std::nullopt));
  // Each probe opened its own menu. Screen 2 is the second's, and the right soft key closes it
  // with code 0.
  tap(fw::kKeyRightSoft);  // the second probe's menu is on top
  EXPECT_EQ(count("screen- 2 0"), 1);
  EXPECT_EQ(count("popup 1 \"closed 2 with 0"), 1);
  // Only the second probe got the report, and since it named its own menu, that task ended.
  ASSERT_EQ(phone.tasks.all().size(), 1u);
  EXPECT_EQ(phone.tasks.all().front().id, 1);
  EXPECT_EQ(pixel(0, 0), kHeaderColour);  // the first probe's menu shows again
}

TEST_F(ProbePhone, DrawnScreenPaintsThroughItsMethods) {
  ASSERT_TRUE(phone.start("ScreenProbe", std::nullopt));
  // Down moves to item 1, and Enter opens the drawn screen as screen 2.
  tap(fw::kKeyDown);
  tap(fw::kKeyEnter);
  EXPECT_EQ(pixel(66, 88), 0u);             // the cross's centre
  EXPECT_EQ(pixel(64, 86), 0xFFFFFFu);      // beside its arms
  EXPECT_EQ(pixel(20, 20), 0x0080FFu);      // inside the swatch
  EXPECT_EQ(pixel(11, 10), 0xFFFFFFu);      // its corner is cut round
  tap(fw::kKeyRight);
  // Right moved the cross one pixel.
  EXPECT_EQ(pixel(67, 88), 0u);
  // The drawn screen answers Enter with 1, which closes it with code 1.
  tap(fw::kKeyEnter);
  EXPECT_EQ(count("screen- 2 1"), 1);
  EXPECT_EQ(pixel(0, 0), kHeaderColour);
}

}  // namespace
}  // namespace phonesim
