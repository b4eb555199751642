// A screen scaled by 2 (QT_SCALE_FACTOR=2): 1024 x 768 device pixels are
// 512 x 384 of Qt's logical pixels at 96 logical dots per inch, so the screen
// measures 7680 x 5760 twips and a 1575-twip box 105 logical, 210 device
// pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "launcher/form3.h"
#include "screen_layout.h"

namespace spc::qt {
namespace {

TEST(ScaledScreen, TheWindowCoversTheScreenAndTheBoxesStandWhereTheTwipsPutThem) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_EQ(screen, QRect(0, 0, 512, 384));

  QImage shot;
  QPoint centreBox;
  testing::SpreadsheetDouble spreadsheet;
  const SeenLayout seen = RunToTheDialog(spreadsheet, [&](QWidget* form) {
    shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    centreBox = form->findChild<QWidget*>(QStringLiteral("Picture5"))->pos();
  });
  EXPECT_EQ(seen.status, static_cast<int>(Outcome::kNoFileChosen));

  // The whole screen: every device pixel of it.
  EXPECT_EQ(seen.window, screen);
  EXPECT_EQ(seen.windowDevicePixelRatio, 2.0);
  EXPECT_EQ(shot.size(), QSize(1024, 768));

  // Picture2 at 768, 576 twips (51.2, 38.4), Picture3 at 6912 - 1575 = 5337
  // (355.8), Picture1 at 5184 - 1575 = 3609 (240.6), Picture5 at 3052.5,
  // 2092.5 (203.5, 139.5), Label1 at 3772.5 (251.5).
  const std::map<QString, QRect> expected = {
      {"Picture1", QRect(51, 241, 105, 105)},  {"Picture2", QRect(51, 38, 105, 105)},
      {"Picture3", QRect(356, 38, 105, 105)},  {"Picture4", QRect(356, 241, 105, 105)},
      {"Picture5", QRect(204, 140, 105, 105)},
  };
  for (const auto& [name, rect] : expected) {
    EXPECT_EQ(seen.controls.at(name), rect) << name.toStdString();
  }
  EXPECT_EQ(seen.controls.at(QStringLiteral("Label1")).topLeft(), QPoint(252, 216));

  // The centre picture, one picture pixel to one device pixel, at the box's
  // corner in device pixels.
  ASSERT_EQ(centreBox, QPoint(204, 140));
  const QImage centre = QImage(QStringLiteral(":/centre.bmp")).convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      differing += (shot.pixel(408 + x, 280 + y) & 0xFFFFFF) != (centre.pixel(x, y) & 0xFFFFFF);
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace spc::qt
