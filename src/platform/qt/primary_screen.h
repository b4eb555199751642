// The primary screen as the launcher measures it: its logical density on each
// axis (96 dots per inch is 15 twips a pixel) and its top-left corner on the
// desktop that all screens share, from which the window's position is
// measured.
#pragma once

#include <QPoint>

#include "platform/toolkit.h"
#include "support/status.h"

namespace spc::qt {

struct Screen {
  double dpiX;
  double dpiY;
  QPoint origin;
};

// Fails when Qt has no primary screen or it reports no density.
Expected<Screen> PrimaryScreen();

// The density along a dimension: across for widths and lefts, down for
// heights and tops.
double Along(const Screen& screen, Dimension dimension);

}  // namespace spc::qt
