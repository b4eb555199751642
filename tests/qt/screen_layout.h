// What the launcher's window looked like while its Open dialog stood over it:
// the geometries a run records on Qt's offscreen platform.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "spreadsheet_double.h"

namespace spc::qt {

struct SeenLayout {
  QRect window;  // on the desktop
  QRect dialog;  // on the desktop
  qreal windowDevicePixelRatio = 0;
  std::map<QString, QRect> controls;  // in the window
  int status = -1;                    // the run's exit status
};

// Runs the launcher, records the layout when the Open dialog shows, lets
// `look` see the window too, and cancels the dialog.
SeenLayout RunToTheDialog(testing::SpreadsheetDouble& spreadsheet, std::function<void(QWidget* form)> look = {});

}  // namespace spc::qt
