// The toolkit of the Linux desktop as the program makes it: the window
// model over Qt's native window and the system's services, with Form3
// loaded and hidden.
#pragma once

#include "contract/loaded_model.h"
#include "platform/qt/native_system.h"
#include "platform/qt/native_window.h"

namespace spc::qt {

struct DesktopToolkit : contract::LoadedModel<QtNativeWindow, QtNativeSystem> {
  QWidget* widget() const { return window.widget(); }
};

}  // namespace spc::qt
