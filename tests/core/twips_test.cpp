// The one conversion between twips and whole pixels that both toolkits use:
// the rounding of halves, other densities, and the values no window can take.
#include "launcher/twips.h"

#include <gtest/gtest.h>

#include <limits>

namespace spc {
namespace {

TEST(TwipsToPixels, RoundsToTheNearestPixelWithHalvesAwayFromZero) {
  struct Case {
    double twips, dotsPerInch;
    int pixels;
  };
  const Case cases[] = {
      // 96 dots per inch, 15 twips a pixel. On a 1366 x 768 screen (20490
      // twips wide) Picture5's left is 20490 x 5 / 10 - 1575 / 2 = 9457.5
      // twips, 630.5 pixels; its top (11520 x 5 / 10 - 787.5) is 331.5.
      {9457.5, 96, 631},
      {4972.5, 96, 332},
      {6892.5, 96, 460},  // 459.5 on the 1024 x 768 screen
      {7612.5, 96, 508},  // Label1 centred on that screen: 507.5
      {7.5, 96, 1},
      {22.5, 96, 2},  // an even neighbour below does not attract a half
      {7.4, 96, 0},
      {7.6, 96, 1},
      {-7.5, 96, -1},
      {-22.5, 96, -2},
      {-7.4, 96, 0},
      {0, 96, 0},
      {20490, 96, 1366},
      // 120 dots per inch, 12 twips a pixel.
      {6, 120, 1},
      {18, 120, 2},
      {-6, 120, -1},
      // 144 dots per inch, 10 twips a pixel: 2.5 pixels.
      {25, 144, 3},
      // 192 dots per inch, 7.5 twips a pixel: 1575 twips are 210 pixels,
      // 9457.5 are 1261.
      {1575, 192, 210},
      {9457.5, 192, 1261},
      {3.75, 192, 1},
      // A density that gives no whole number of twips a pixel.
      {1440, 110, 110},
  };
  for (const Case& c : cases) {
    const Expected<int> pixels = TwipsToPixels(c.twips, c.dotsPerInch);
    ASSERT_TRUE(pixels.ok()) << c.twips << " twips at " << c.dotsPerInch;
    EXPECT_EQ(*pixels, c.pixels) << c.twips << " twips at " << c.dotsPerInch;
  }
}

TEST(TwipsToPixels, FailsForWhatNoWindowCanTake) {
  constexpr double kMax = kMaxPixels * 15.0;  // at 96 dots per inch
  EXPECT_EQ(*TwipsToPixels(kMax, 96), kMaxPixels);
  EXPECT_EQ(*TwipsToPixels(-kMax, 96), -kMaxPixels);
  EXPECT_EQ(TwipsToPixels(kMax + 15, 96).status(), Status(code::kOverflow));
  EXPECT_EQ(TwipsToPixels(-kMax - 15, 96).status(), Status(code::kOverflow));
  EXPECT_EQ(TwipsToPixels(3.0e38, 96).status(), Status(code::kOverflow));
  EXPECT_EQ(TwipsToPixels(std::numeric_limits<double>::infinity(), 96).status(), Status(code::kOverflow));
  EXPECT_EQ(TwipsToPixels(std::numeric_limits<double>::quiet_NaN(), 96).status(), Status(code::kInvalidArgument));
  EXPECT_EQ(TwipsToPixels(15, 0).status(), Status(code::kInvalidArgument));
  EXPECT_EQ(TwipsToPixels(15, -96).status(), Status(code::kInvalidArgument));
}

TEST(PixelsToTwips, WholePixelsComeBackAsTheTwipsTheyStandFor) {
  EXPECT_EQ(PixelsToTwips(1024, 96), 15360.0f);
  EXPECT_EQ(PixelsToTwips(1366, 96), 20490.0f);
  EXPECT_EQ(PixelsToTwips(-1, 96), -15.0f);
  EXPECT_EQ(PixelsToTwips(210, 192), 1575.0f);
  EXPECT_EQ(PixelsToTwips(105, 144), 1050.0f);
  // Every pixel count survives the round trip at the usual densities.
  for (double dpi : {96.0, 120.0, 144.0, 192.0, 110.0}) {
    for (int pixels : {0, 1, 631, 1366, 3840, -7}) {
      EXPECT_EQ(*TwipsToPixels(PixelsToTwips(pixels, dpi), dpi), pixels) << pixels << " at " << dpi;
    }
  }
}

}  // namespace
}  // namespace spc
