// Putting a dialog back over the window it stands for, as the display server
// has them: on X11 a window manager's placement can leave Qt believing a
// window is where it asked for it while it is elsewhere.
#pragma once

class QWidget;

namespace spc::qt {

#ifdef SPC_HAVE_XCB
// When the centre of `dialog` is not over `owner`, as the X server has them,
// asks for `dialog` centred over `owner` and returns true. Does nothing and
// returns false off X11, and while `owner` is smaller than `dialog` (not
// placed and sized yet).
bool CentreOverOnX11(QWidget* dialog, QWidget* owner);
#else
inline bool CentreOverOnX11(QWidget*, QWidget*) { return false; }
#endif

}  // namespace spc::qt
