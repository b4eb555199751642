// Compiled only where Qt's X11 platform and xcb are.
#include "platform/qt/office_questions_x11.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/x11.h"
#include "support/unique_resource.h"

namespace spc::qt {

namespace {

using x11::Ask;
using x11::Owned;
using x11::Quietly;

// The X server's present time. X has no request for it: a property is
// changed on a window of a connection of its own, and the server's notice of
// the change carries the time. Qt's connection is not used, as its events are
// Qt's to read.
std::optional<xcb_timestamp_t> ServerTime() {
  const UniqueResource<xcb_connection_t, xcb_disconnect> owned(xcb_connect(nullptr, nullptr));
  xcb_connection_t* connection = owned.get();
  if (xcb_connection_has_error(connection) != 0) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return std::nullopt;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
  xcb_flush(connection);
  std::optional<xcb_timestamp_t> time;
  while (!time) {
    const Owned<xcb_generic_event_t> event(xcb_wait_for_event(connection));
    if (!event) break;  // the connection broke
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
      time = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
    }
  }
  xcb_destroy_window(connection, window);
  xcb_flush(connection);
  return time;
}

}  // namespace

std::string X11OfficeQuestions::StartupId() {
  const std::optional<xcb_timestamp_t> now = ServerTime();
  if (!now) return {};
  return "spc-launcher-" + std::to_string(::getpid()) + "_TIME" + std::to_string(*now);
}

std::shared_ptr<X11OfficeQuestions> X11OfficeQuestions::Make() {
  xcb_connection_t* connection = x11::Connection();
  if (connection == nullptr) return nullptr;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return nullptr;
  return std::make_shared<X11OfficeQuestions>(connection, screen->root);
}

X11OfficeQuestions::X11OfficeQuestions(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection),
      root_(root),
      netWmPid_(x11::Atom(connection, "_NET_WM_PID")),
      netClientList_(x11::Atom(connection, "_NET_CLIENT_LIST")),
      netActiveWindow_(x11::Atom(connection, "_NET_ACTIVE_WINDOW")),
      netSupportingWmCheck_(x11::Atom(connection, "_NET_SUPPORTING_WM_CHECK")) {
  release_.setSingleShot(true);
  QObject::connect(&release_, &QTimer::timeout, [this] { ReleaseKeyboard(); });
  // The dialog loses the keyboard to a window shown meanwhile, and Qt closes
  // the file name's completions with their grab: the keyboard is held again
  // once Qt is done with it.
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &release_,
                   [this] { QTimer::singleShot(0, &release_, [this] { GrabKeyboard(); }); });
}

bool X11OfficeQuestions::Asking(pid_t session) {
  lastAsked_ = std::chrono::steady_clock::now();
  GrabKeyboard();
  const xcb_window_t window = FindWindowOf(session);
  if (window == XCB_NONE) {
    if (shown_ != XCB_NONE) {
      GiveFocusBack();
      shown_ = XCB_NONE;
    }
    // Where the keyboard is while the office asks nothing: where it goes
    // back once a question has come and gone.
    const auto focus =
        Ask<xcb_get_input_focus_reply_t>(connection_, xcb_get_input_focus(connection_), xcb_get_input_focus_reply);
    focusBefore_ = focus ? focus->focus : XCB_NONE;
    focusWidgetBefore_ = QApplication::focusWidget();
    return false;
  }
  if (window != shown_) {
    // Not while the user types into the Open dialog, nor as soon as it
    // comes, while they may be about to: what they type then is meant for
    // the dialog. The question is waited for meanwhile all the same.
    const auto now = std::chrono::steady_clock::now();
    if (window != pending_) {
      pending_ = window;
      pendingSince_ = now;
    }
    if (now - pendingSince_ < kTypingPause || !typing_.Paused(kTypingPause)) return true;
    BringForward(window);
    shown_ = window;
  }
  return true;
}

xcb_window_t X11OfficeQuestions::FindWindowOf(pid_t session) {
  // The top-level windows: the root's children (the windows themselves where
  // no window manager reparents them, its frames where one does), then the
  // clients a window manager lists.
  std::vector<xcb_window_t> candidates;
  if (const auto tree =
          Ask<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, root_), xcb_query_tree_reply)) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  if (netClientList_ != XCB_ATOM_NONE) {
    if (const auto clients = Ask<xcb_get_property_reply_t>(
            connection_, xcb_get_property(connection_, 0, root_, netClientList_, XCB_ATOM_WINDOW, 0, 4096),
            xcb_get_property_reply)) {
      const auto* list = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
      const int count = xcb_get_property_value_length(clients.get()) / static_cast<int>(sizeof(xcb_window_t));
      candidates.insert(candidates.end(), list, list + count);
    }
  }

  // Every question asked at once, the answers read after.
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_property_cookie_t> pids;
  attributes.reserve(candidates.size());
  pids.reserve(candidates.size());
  for (const xcb_window_t window : candidates) {
    attributes.push_back(xcb_get_window_attributes(connection_, window));
    pids.push_back(xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1));
  }
  xcb_window_t found = XCB_NONE;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto attribute =
        Ask<xcb_get_window_attributes_reply_t>(connection_, attributes[i], xcb_get_window_attributes_reply);
    const auto pid = Ask<xcb_get_property_reply_t>(connection_, pids[i], xcb_get_property_reply);
    if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4) continue;
    const auto process = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
    // The office runs in a session of its own, led by the process the
    // launcher started: its windows are those of that session's processes.
    if (process > 0 && ::getsid(process) == session) found = candidates[i];
  }
  return found;
}

bool X11OfficeQuestions::WindowManagerRuns() {
  if (netSupportingWmCheck_ == XCB_ATOM_NONE) return false;
  const auto check = Ask<xcb_get_property_reply_t>(
      connection_, xcb_get_property(connection_, 0, root_, netSupportingWmCheck_, XCB_ATOM_WINDOW, 0, 1),
      xcb_get_property_reply);
  if (!check || xcb_get_property_value_length(check.get()) < 4) return false;
  const xcb_window_t child = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
  // A window manager that ended leaves the root's property behind, naming a
  // window that is gone with it.
  return Ask<xcb_get_window_attributes_reply_t>(connection_, xcb_get_window_attributes(connection_, child),
                                                xcb_get_window_attributes_reply) != nullptr;
}

void X11OfficeQuestions::Activate(xcb_window_t window) {
  // Asked as a pager would (source 2): window managers that refuse
  // applications' own requests for the keyboard grant these.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = netActiveWindow_;
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  Quietly(connection_, xcb_send_event_checked(connection_, 0, root_,
                                              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                              reinterpret_cast<const char*>(&message)));
}

void X11OfficeQuestions::HoldKeyboard() {
  // Only while the office starts: it is looked at ten times a second then.
  if (std::chrono::steady_clock::now() - lastAsked_ > kTypingPause) return;
  QWindow* const dialog = QGuiApplication::modalWindow();
  if (dialog == nullptr || !dialog->isVisible()) return;
  holdFor_ = dialog;
  release_.start(kTypingPause);
  GrabKeyboard();
}

void X11OfficeQuestions::GrabKeyboard() {
  if (!release_.isActive() || holdFor_.isNull() || !holdFor_->isVisible()) return;
  // Qt holds the keyboard itself for a popup (the file name's completions),
  // and lets go of it, ours with it, as the popup closes.
  if (QApplication::activePopupWidget() != nullptr) return;
  // Keys for the launcher's own windows go to them as ever (owner events);
  // those the server would send another program's window come to the
  // dialog, where Qt gives them to its widget with the keyboard. The grab
  // ends by itself should the dialog close meanwhile.
  const auto grab =
      Ask<xcb_grab_keyboard_reply_t>(connection_,
                                     xcb_grab_keyboard(connection_, 1, static_cast<xcb_window_t>(holdFor_->winId()),
                                                       XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                     xcb_grab_keyboard_reply);
  // Refused when another program holds the keyboard (a window manager's
  // window switcher): the keys are its.
  keyboardHeld_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
}

void X11OfficeQuestions::ReleaseKeyboard() {
  release_.stop();
  holdFor_.clear();
  if (!keyboardHeld_) return;
  keyboardHeld_ = false;
  if (QApplication::activePopupWidget() != nullptr) return;  // Qt's grab now
  Quietly(connection_, xcb_ungrab_keyboard_checked(connection_, XCB_CURRENT_TIME));
}

void X11OfficeQuestions::BringForward(xcb_window_t window) {
  // The file name's completions hold the keyboard with Qt's own grab while
  // they are shown: they close, what was typed stays.
  if (QWidget* const popup = QApplication::activePopupWidget()) popup->close();
  ReleaseKeyboard();
  if (WindowManagerRuns() && netActiveWindow_ != XCB_ATOM_NONE) {
    Activate(window);
    return;
  }
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  Quietly(connection_, xcb_configure_window_checked(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
  Quietly(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
}

void X11OfficeQuestions::GiveFocusBack() {
  if (WindowManagerRuns() && netActiveWindow_ != XCB_ATOM_NONE) {
    // The window manager would pick the next window itself: the launcher's
    // window that had the keyboard is asked for again.
    if (focusWidgetBefore_) Activate(static_cast<xcb_window_t>(focusWidgetBefore_->window()->winId()));
  } else if (focusBefore_ != XCB_NONE && focusBefore_ != root_ && focusBefore_ != XCB_INPUT_FOCUS_POINTER_ROOT) {
    Quietly(connection_,
            xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, focusBefore_, XCB_CURRENT_TIME));
  }
  // And inside it, the widget that had it: the file name, with what was
  // typed into it.
  if (focusWidgetBefore_) focusWidgetBefore_->setFocus(Qt::OtherFocusReason);
}

}  // namespace spc::qt
