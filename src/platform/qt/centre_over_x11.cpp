// Compiled only where Qt's X11 platform and xcb are.
#include <QWidget>
#include <optional>

#include "platform/qt/centre_over.h"
#include "platform/qt/x11.h"

namespace spc::qt {

namespace {

struct Rectangle {
  int x, y, width, height;
};

// Where the X server has `window`'s client area, in root coordinates.
std::optional<Rectangle> OnRoot(xcb_connection_t* connection, xcb_window_t window) {
  const auto geometry =
      x11::Ask<xcb_get_geometry_reply_t>(connection, xcb_get_geometry(connection, window), xcb_get_geometry_reply);
  if (!geometry) return std::nullopt;
  const auto corner = x11::Ask<xcb_translate_coordinates_reply_t>(
      connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), xcb_translate_coordinates_reply);
  if (!corner) return std::nullopt;
  return Rectangle{corner->dst_x, corner->dst_y, geometry->width, geometry->height};
}

}  // namespace

Placement CentreOverOnX11(QWidget* dialog, QWidget* owner) {
  xcb_connection_t* connection = x11::Connection();
  if (connection == nullptr) return Placement::kUnknown;
  const auto dialogWindow = static_cast<xcb_window_t>(dialog->winId());
  const std::optional<Rectangle> d = OnRoot(connection, dialogWindow);
  const std::optional<Rectangle> o = OnRoot(connection, static_cast<xcb_window_t>(owner->winId()));
  if (!d || !o) return Placement::kUnknown;
  // The owner covers a screen: one smaller than the dialog has not been
  // placed and sized yet (seen under openbox on a busy machine, a window of a
  // few pixels at the screen's corner), and the dialog centred over it would
  // land off the screen. It is looked at again once it has moved; what Qt
  // believes of it meanwhile is no better.
  if (o->width < d->width || o->height < d->height) return Placement::kLeft;
  const int centreX = d->x + d->width / 2;
  const int centreY = d->y + d->height / 2;
  if (centreX >= o->x && centreX < o->x + o->width && centreY >= o->y && centreY < o->y + o->height) {
    return Placement::kLeft;
  }
  // The request goes to the window manager, which moves the frame so that
  // the client area lands there.
  const std::uint32_t position[] = {static_cast<std::uint32_t>(o->x + (o->width - d->width) / 2),
                                    static_cast<std::uint32_t>(o->y + (o->height - d->height) / 2)};
  xcb_configure_window(connection, dialogWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
  xcb_flush(connection);
  return Placement::kMoved;
}

}  // namespace spc::qt
