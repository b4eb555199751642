// Compiled only where Qt's X11 platform and xcb are.
#include <QWidget>

#include "platform/qt/skip_taskbar.h"
#include "platform/qt/x11.h"

namespace spc::qt {

// Writes only when Qt runs on X11; otherwise there is no connection and it returns at once.
void SkipTaskbar(QWidget* window) {
  xcb_connection_t* connection = x11::Connection();
  if (connection == nullptr) return;
  const xcb_atom_t state = x11::Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skipTaskbar = x11::Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  // If the server cannot give either atom, the window is left as it was.
  if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Append mode adds this one 32-bit atom after the states already in the property.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
  xcb_flush(connection);
}

}  // namespace spc::qt
