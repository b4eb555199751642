/*
 * Reaches Qt's own xcb connection through its native X11 interface and interns atoms on it; a
 * failed intern gives XCB_ATOM_NONE.
 */
#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <cstring>

namespace spc::qt::x11 {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

void Quietly(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  std::free(xcb_request_check(connection, cookie));
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // With only_if_exists at 0, the server creates the atom if it has none by that name.
  const auto reply = Ask<xcb_intern_atom_reply_t>(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      xcb_intern_atom_reply);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace spc::qt::x11
