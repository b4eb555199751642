// The Qt tests run on Qt's offscreen platform, whatever display the machine
// has, with the screens of SPC_OFFSCREEN_SCREENS (one 1024 x 768 screen at 96
// dots per inch, 15 twips a pixel, unless a test program gives others) and,
// when SPC_QT_SCALE_FACTOR is given, Qt's scaling by that factor.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SPC_OFFSCREEN_SCREENS);
#ifdef SPC_QT_SCALE_FACTOR
  qputenv("QT_SCALE_FACTOR", SPC_QT_SCALE_FACTOR);
#else
  qunsetenv("QT_SCALE_FACTOR");
#endif
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  return RUN_ALL_TESTS();
}
