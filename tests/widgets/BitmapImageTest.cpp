/*
 * Checks the conversions between TPxBitmap and QImage: 24-bit pixels survive a round trip, 1-bit
 * and gray bitmaps are expanded to colour, an alpha plane becomes the image's alpha, and empty
 * inputs give empty results.
 */
#include <gtest/gtest.h>

#include "bitmap/Bitmap.h"
#include "widgets/BitmapImage.h"

namespace {

TEST(BitmapImageTest, ColourBitmapKeepsItsPixels) {
  TPxBitmap bitmap(3, 2, px24RGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Three bytes per pixel, so pixel x of a row starts at 3 * x; pixel (2, 1) gets blue 20,
      // green 101 and red 203, which the QColor check reads back.
      std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(10 * x);       // blue
      p[1] = static_cast<std::uint8_t>(100 + y);      // green
      p[2] = static_cast<std::uint8_t>(200 + x + y);  // red
    }
  const QImage image = BitmapToImage(bitmap);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_FALSE(image.hasAlphaChannel());
  EXPECT_EQ(image.pixelColor(2, 1), QColor(203, 101, 20));

  TPxBitmap back;
  ASSERT_TRUE(ImageToBitmap(image, back));
  EXPECT_EQ(back.PixelFormat(), px24RGB);
  // Nine bytes are the three pixels of a row; only those bytes are compared.
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(back.Scanline(y), bitmap.Scanline(y), 9), 0);
}

TEST(BitmapImageTest, OtherFormatsAreConvertedAsTheEngineDoes) {
  TPxBitmap mono(9, 1, px1g);
  // The high bit is the leftmost pixel and a set bit shows white; nine pixels need two bytes, the
  // second all black.
  mono.Scanline(0)[0] = 0x80;  // leftmost pixel white
  mono.Scanline(0)[1] = 0x00;
  const QImage image = BitmapToImage(mono);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 0));

  TPxBitmap gray(2, 1, px8g);
  gray.Scanline(0)[0] = 77;
  gray.Scanline(0)[1] = 200;
  EXPECT_EQ(BitmapToImage(gray).pixelColor(1, 0), QColor(200, 200, 200));
}

TEST(BitmapImageTest, AlphaChannelBecomesTheImagesAlpha) {
  TPxBitmap bitmap(2, 1, px24RGB);
  // Fill takes a TColor with red in the low byte, as the qRed check below shows.
  bitmap.Fill(0x0000FF);
  TPxBitmap* alpha = bitmap.AlphaChannel();
  // 255 gives an opaque pixel and 0 a transparent one.
  alpha->Scanline(0)[0] = 255;
  alpha->Scanline(0)[1] = 0;
  const QImage image = BitmapToImage(bitmap);
  ASSERT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
  EXPECT_EQ(qRed(image.pixel(0, 0)), 255);
}

TEST(BitmapImageTest, EmptyInputsGiveNothing) {
  EXPECT_TRUE(BitmapToImage(TPxBitmap()).isNull());
  TPxBitmap bitmap;
  EXPECT_FALSE(ImageToBitmap(QImage(), bitmap));
}

}  // namespace
