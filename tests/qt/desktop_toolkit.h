// The toolkit of the Linux desktop as the program makes it: the window
// model over Qt's native window and the system's services, with Form3
// loaded and hidden.
#pragma once

#include "launcher/window_model.h"
#include "platform/qt/native_system.h"
#include "platform/qt/native_window.h"

namespace spc::qt {

struct DesktopToolkit {
  DesktopToolkit() { (void)model.LoadWindow(); }
  QWidget* widget() const { return window.widget(); }

  QtNativeWindow window;
  QtNativeSystem system;
  WindowModel model{window, system};
};

}  // namespace spc::qt
