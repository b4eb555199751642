/*
 * Reads Qt's primary screen into its logical densities and desktop origin, failing without a
 * screen or positive densities; Along picks one density by dimension.
 */
#include "platform/qt/primary_screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace spc::qt {

Expected<Screen> PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return Status(code::kFail);
  const double dpiX = screen->logicalDotsPerInchX();
  const double dpiY = screen->logicalDotsPerInchY();
  // The negated tests also refuse NaN, which compares false with zero.
  if (!(dpiX > 0) || !(dpiY > 0)) return Status(code::kFail);
  return Screen{dpiX, dpiY, screen->geometry().topLeft()};
}

double Along(const Screen& screen, Dimension dimension) {
  return dimension == Dimension::kWidth || dimension == Dimension::kLeft ? screen.dpiX : screen.dpiY;
}

}  // namespace spc::qt
