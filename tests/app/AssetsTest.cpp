// The pictures the windows load from the resources: present, of the sizes the
// layout relies on, and with the transparency the frame and the icons need.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace {

constexpr int kStates = 5;  // normal, hot, down, disabled, checked

struct PictureCase {
  const char* path;
  int width;
  int height;
};

const PictureCase kPictures[] = {
    {":/icons/open.png", 160, 32},          {":/icons/paste.png", 160, 32},
    {":/icons/delete_input.png", 160, 32},  {":/icons/key.png", 160, 32},
    {":/icons/add_hidden.png", 160, 32},    {":/icons/remove_hidden.png", 160, 32},
    {":/icons/encrypt.png", 160, 32},       {":/icons/decrypt.png", 160, 32},
    {":/icons/help.png", 160, 32},          {":/icons/about.png", 160, 32},
    {":/icons/exit.png", 160, 32},          {":/icons/save_as.png", 160, 32},
    {":/icons/copy.png", 160, 32},          {":/icons/delete_output.png", 160, 32},
    {":/icons/generate_key.png", 160, 32},  {":/icons/open_key.png", 160, 32},
    {":/icons/save_key.png", 160, 32},      {":/icons/add.png", 120, 24},
    {":/icons/ok.png", 120, 24},            {":/images/splash.png", 305, 400},
    {":/images/product.png", 114, 150},     {":/images/frame.png", 150, 150},
    {":/images/veilpix.png", 256, 256},     {":/images/veilpix_48.png", 48, 48},
};

QImage Load(const char* path) {
  return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
}

TEST(AssetsTest, EveryPictureLoadsWithItsSize) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.path);
    const QImage image = Load(c.path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
  }
}

// Each state of a strip is a square picture of its own: something is drawn in
// it, and but for the checked state's backdrop it is (nearly) see-through around
// the drawing, so the flat button's face shows.
TEST(AssetsTest, ButtonStripsHoldFiveDrawnStates) {
  constexpr int kChecked = 4;
  for (const PictureCase& c : kPictures) {
    if (!QString::fromLatin1(c.path).startsWith(QLatin1String(":/icons/"))) continue;
    SCOPED_TRACE(c.path);
    const QImage strip = Load(c.path);
    const int side = strip.height();
    ASSERT_EQ(strip.width(), side * kStates);
    for (int state = 0; state < kStates; ++state) {
      int drawn = 0;
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) drawn += qAlpha(strip.pixel(state * side + x, y)) >= 100 ? 1 : 0;
      EXPECT_GT(drawn, side * side / 20) << "state " << state;
      if (state != kChecked) {
        EXPECT_LT(drawn, side * side * 9 / 10) << "state " << state;
      }
    }
    EXPECT_NE(strip.copy(0, 0, side, side), strip.copy(3 * side, 0, side, side))
        << "the disabled state looks like the normal one";
  }
}

// The output list draws a thumbnail into the frame's inner square from
// (17, 17) to (131, 131) and tints the rest, so the inner square is clear and
// the frame around it opaque and light enough for a tint to show.
TEST(AssetsTest, FrameIsClearInsideAndOpaqueAround) {
  const QImage frame = Load(":/images/frame.png");
  ASSERT_EQ(frame.size(), QSize(150, 150));
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) {
      const bool inner = x >= 17 && x < 131 && y >= 17 && y < 131;
      const QRgb pixel = frame.pixel(x, y);
      if (inner) {
        ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
      } else {
        ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
        ASSERT_EQ(qRed(pixel), qGreen(pixel)) << x << "," << y;
        ASSERT_EQ(qGreen(pixel), qBlue(pixel)) << x << "," << y;
        ASSERT_GE(qRed(pixel), 128) << x << "," << y;
      }
    }
  }
}

}  // namespace
