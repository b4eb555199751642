// Keeping the launcher's window off the taskbar, which only X11 lets a client
// ask for (_NET_WM_STATE_SKIP_TASKBAR); elsewhere it is the window manager's
// or the compositor's business.
#pragma once

class QWidget;

namespace spc::qt {

#ifdef SPC_HAVE_XCB
// Writes the state on the unmapped window, where the window manager reads it
// at map time; Qt merges its own states into the property without dropping
// this one. Does nothing off X11.
void SkipTaskbar(QWidget* window);
#else
inline void SkipTaskbar(QWidget*) {}
#endif

}  // namespace spc::qt
