// Two screens side by side, the primary on the right: a 1366 x 768 screen at
// x = 1024 of the desktop, a 1024 x 768 one at its left (Qt's offscreen
// platform adds its screens in the order of their names and makes the first
// one added the primary: hence "1-primary" and "2-left").
// Positions are measured from the primary screen's corner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>

#include "app/linux/run_time.h"
#include "desktop_toolkit.h"
#include "launcher/form3.h"
#include "play_user.h"
#include "screen_layout.h"

namespace spc::qt {
namespace {

const QRect kPrimary(1024, 0, 1366, 768);

TEST(TwoScreens, TheConfigurationHasThePrimaryOnTheRight) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), kPrimary);
}

TEST(TwoScreens, TheWindowsPositionIsMeasuredFromThePrimaryScreensCorner) {
  DesktopToolkit desktop;
  WindowModel& toolkit = desktop.model;
  // 1366 x 768 pixels at 15 twips a pixel.
  EXPECT_EQ(*toolkit.ScreenWidth(), 20490.0f);
  EXPECT_EQ(*toolkit.ScreenHeight(), 11520.0f);
  ASSERT_TRUE(toolkit.Set(ControlId::kForm3, Dimension::kLeft, 0).ok());
  ASSERT_TRUE(toolkit.Set(ControlId::kForm3, Dimension::kTop, 150).ok());
  EXPECT_EQ(desktop.widget()->pos(), QPoint(1024, 10));
  EXPECT_EQ(*toolkit.Get(ControlId::kForm3, Dimension::kLeft), 0.0f);
  EXPECT_EQ(*toolkit.Get(ControlId::kForm3, Dimension::kTop), 150.0f);
  // Left of the primary screen is a negative position.
  ASSERT_TRUE(toolkit.Set(ControlId::kForm3, Dimension::kLeft, -15360).ok());
  EXPECT_EQ(desktop.widget()->x(), 0);
  EXPECT_EQ(*toolkit.Get(ControlId::kForm3, Dimension::kLeft), -15360.0f);
}

TEST(TwoScreens, TheWindowCoversThePrimaryScreenWithTheDialogOverIt) {
  testing::SpreadsheetDouble spreadsheet;
  const SeenLayout seen = RunToTheDialog(spreadsheet);
  EXPECT_EQ(seen.status, static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_EQ(seen.window, kPrimary);
  // 20490 x 11520 twips: Picture2 at 2049, 1152 (136.6, 76.8 pixels),
  // Picture3 at 16866 (1124.4), Picture1 at 8793 (586.2), Picture5 at
  // 9457.5, 4972.5 (630.5, 331.5: halves away from zero); Label1 centred at
  // 10177.5 (678.5), at its defined top 3240 (216).
  const std::map<QString, QRect> expected = {
      {"Picture1", QRect(137, 586, 105, 105)}, {"Picture2", QRect(137, 77, 105, 105)},
      {"Picture3", QRect(1124, 77, 105, 105)}, {"Picture4", QRect(1124, 586, 105, 105)},
      {"Picture5", QRect(631, 332, 105, 105)},
  };
  for (const auto& [name, rect] : expected) {
    EXPECT_EQ(seen.controls.at(name), rect) << name.toStdString();
  }
  EXPECT_EQ(seen.controls.at(QStringLiteral("Label1")).topLeft(), QPoint(679, 216));
  // The dialog stands over the window, centred on it.
  EXPECT_TRUE(kPrimary.contains(seen.dialog)) << seen.dialog.x() << "," << seen.dialog.y();
  EXPECT_LE((seen.dialog.center() - kPrimary.center()).manhattanLength(), 2);
}

TEST(TwoScreens, TheMessageBoxStandsOverTheWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A hidden file: chosen in the dialog, absent for the presence test.
  const QString hidden = folder.filePath(QStringLiteral(".classeur.xls"));
  QFile file(hidden);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  QRect box;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    WhenShown<QMessageBox>([&](QMessageBox* message) {
      box = message->frameGeometry();
      message->accept();
    });
    TypeName(dialog, hidden);
  });
  testing::SpreadsheetDouble spreadsheet;
  EXPECT_EQ(app::Run(spreadsheet), static_cast<int>(Outcome::kFileAbsent));
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(kPrimary.contains(box)) << box.x() << "," << box.y();
  EXPECT_LE((box.center() - kPrimary.center()).manhattanLength(), 2);
}

}  // namespace
}  // namespace spc::qt
