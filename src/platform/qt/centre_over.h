// Putting a dialog back over the window it stands for, as the display server
// has them: on X11 a window manager's placement can leave Qt believing a
// window is where it asked for it while it is elsewhere.
#pragma once

class QWidget;

namespace spc::qt {

enum class Placement {
  kMoved,    // the dialog was asked to move, centred over its owner
  kLeft,     // the dialog is left where it is: its centre is over its owner,
             // or the owner is not placed and sized yet (smaller than it)
  kUnknown,  // the X server cannot tell (off X11): the caller decides
};

#ifdef SPC_HAVE_XCB
// When the centre of `dialog` is not over `owner`, as the X server has them,
// asks for `dialog` centred over `owner`.
Placement CentreOverOnX11(QWidget* dialog, QWidget* owner);
#else
inline Placement CentreOverOnX11(QWidget*, QWidget*) { return Placement::kUnknown; }
#endif

}  // namespace spc::qt
