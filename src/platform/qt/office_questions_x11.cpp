// Compiled only where Qt's X11 platform and xcb are.
#include "platform/qt/office_questions_x11.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/x11.h"
#include "support/diagnostics.h"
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
      netSupportingWmCheck_(x11::Atom(connection, "_NET_SUPPORTING_WM_CHECK")),
      netWmState_(x11::Atom(connection, "_NET_WM_STATE")),
      netWmStateDemandsAttention_(x11::Atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION")),
      netWmWindowType_(x11::Atom(connection, "_NET_WM_WINDOW_TYPE")),
      netWmWindowTypeDialog_(x11::Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")) {
  QCoreApplication::instance()->installNativeEventFilter(this);
  // The window manager's changes of the active window are heard on the
  // root, beside what Qt listens to there.
  if (const auto attributes = Ask<xcb_get_window_attributes_reply_t>(
          connection_, xcb_get_window_attributes(connection_, root_), xcb_get_window_attributes_reply)) {
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    Quietly(connection_, xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
  }
}

X11OfficeQuestions::~X11OfficeQuestions() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11OfficeQuestions::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const int type = event->response_type & 0x7f;
  // A launcher's window lost the keyboard, or the window manager made
  // another window the active one: if a question of the office took the
  // keyboard as it showed, it goes back at once rather than at the next
  // look, so that no key the user types meanwhile reaches it. Only while the
  // office starts, which it does while it is looked at.
  const bool activeChanged = type == XCB_PROPERTY_NOTIFY &&
                             reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == netActiveWindow_ &&
                             reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == root_;
  if (type != XCB_FOCUS_OUT && !activeChanged) return false;
  if (session_ == 0 || !keeper_.Watching(std::chrono::steady_clock::now())) return false;
  QTimer::singleShot(0, &context_, [this] { (void)Look(); });
  return false;
}

QWindow* X11OfficeQuestions::Choosing() {
  QWindow* const dialog = QGuiApplication::modalWindow();
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

bool X11OfficeQuestions::Asking(pid_t session) {
  session_ = session;
  return Look();
}

bool X11OfficeQuestions::Look() {
  office::QuestionScene scene;
  const xcb_window_t question = FindWindowOf(session_);
  QWindow* const dialog = Choosing();
  scene.question = question;
  scene.choosing = dialog != nullptr;
  xcb_window_t focus = XCB_NONE;
  scene.keyboard = KeyboardNow(focus);
  // The other program's window the keyboard is in, for the question that
  // would take it as it shows.
  if (scene.keyboard == office::Keyboard::kElsewhere) otherProgram_ = focus;
  scene.lastKey = typing_.LastKey();
  const office::QuestionKeeper::Decision decision = keeper_.Look(std::chrono::steady_clock::now(), scene);
  switch (decision.move) {
    case office::KeyboardMove::kStay:
      break;
    case office::KeyboardMove::kToDialog:
      Note("a question of the office took the keyboard from the Open dialog: given back");
      // At once as well as through the window manager: the keys the user
      // types meanwhile already reach the dialog.
      GiveKeyboardTo(static_cast<xcb_window_t>(dialog->winId()), Directly::Also);
      break;
    case office::KeyboardMove::kToQuestion:
      GiveKeyboardTo(question, Directly::IfNoWindowManager);
      break;
    case office::KeyboardMove::kToOtherProgram:
      Note("a question of the office took the keyboard from another program: given back");
      if (otherProgram_ != XCB_NONE) GiveKeyboardTo(otherProgram_, Directly::Also);
      break;
    case office::KeyboardMove::kAskForAttention:
      AskForAttention(question);
      break;
    case office::KeyboardMove::kBack:
      GiveFocusBack();
      break;
  }
  // The launcher's widget with the keyboard while the office asks nothing:
  // it has it again once a question has come and gone.
  if (question == XCB_NONE) {
    if (QWidget* const widget = QApplication::focusWidget()) focusWidgetBefore_ = widget;
  }
  return decision.asking;
}

std::vector<xcb_window_t> X11OfficeQuestions::TopLevels() {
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
  return candidates;
}

std::optional<bool> X11OfficeQuestions::AsksItsUser(pid_t office) {
  const std::vector<xcb_window_t> candidates = TopLevels();
  // Every question asked at once, the answers read after.
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_property_cookie_t> pids;
  std::vector<xcb_get_property_cookie_t> types;
  for (const xcb_window_t window : candidates) {
    attributes.push_back(xcb_get_window_attributes(connection_, window));
    pids.push_back(xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1));
    types.push_back(xcb_get_property(connection_, 0, window, netWmWindowType_, XCB_ATOM_ATOM, 0, 16));
  }
  std::optional<bool> asks;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto attribute =
        Ask<xcb_get_window_attributes_reply_t>(connection_, attributes[i], xcb_get_window_attributes_reply);
    const auto pid = Ask<xcb_get_property_reply_t>(connection_, pids[i], xcb_get_property_reply);
    const auto type = Ask<xcb_get_property_reply_t>(connection_, types[i], xcb_get_property_reply);
    if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE || ProcessOf(pid.get()) != office) continue;
    bool dialog = false;
    if (type && type->format == 32 && netWmWindowTypeDialog_ != XCB_ATOM_NONE) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
      const int count = xcb_get_property_value_length(type.get()) / static_cast<int>(sizeof(xcb_atom_t));
      dialog = std::find(atoms, atoms + count, netWmWindowTypeDialog_) != atoms + count;
    }
    asks = asks.value_or(false) || dialog;
  }
  return asks;
}

xcb_window_t X11OfficeQuestions::FindWindowOf(pid_t session) {
  const std::vector<xcb_window_t> candidates = TopLevels();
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
    if (const pid_t process = ProcessOf(pid.get()); process > 0 && ::getsid(process) == session) found = candidates[i];
  }
  return found;
}

pid_t X11OfficeQuestions::ProcessOf(const xcb_get_property_reply_t* pid) {
  if (pid == nullptr || pid->format != 32 || xcb_get_property_value_length(pid) < 4) return -1;
  const auto process = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid)));
  return process > 0 ? process : -1;
}

pid_t X11OfficeQuestions::ShownByProcess(xcb_window_t window) {
  // The keyboard may be in a window inside a top-level one: the windows it
  // lies in are looked at up to the root.
  for (int depth = 0; depth < 8 && window != XCB_NONE && window != root_ && window != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++depth) {
    const auto pid = Ask<xcb_get_property_reply_t>(
        connection_, xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1),
        xcb_get_property_reply);
    if (const pid_t process = ProcessOf(pid.get()); process > 0) return process;
    const auto tree =
        Ask<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, window), xcb_query_tree_reply);
    if (!tree) return -1;
    window = tree->parent;
  }
  return -1;
}

office::Keyboard X11OfficeQuestions::KeyboardNow(xcb_window_t& window) {
  const auto focus =
      Ask<xcb_get_input_focus_reply_t>(connection_, xcb_get_input_focus(connection_), xcb_get_input_focus_reply);
  window = focus ? focus->focus : XCB_NONE;
  if (!focus || focus->focus == XCB_NONE || focus->focus == root_ || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
    return office::Keyboard::kNowhere;
  }
  // A window of a program, not of the window manager's own (which holds
  // the keyboard where no program has it).
  if (!ProgramsWindow(focus->focus)) return office::Keyboard::kNowhere;
  const pid_t process = ShownByProcess(focus->focus);
  // The office runs in a session of its own, led by the process the
  // launcher started: its windows are those of that session's processes.
  if (process > 0 && ::getsid(process) == session_) return office::Keyboard::kQuestion;
  if (process == ::getpid()) return office::Keyboard::kLauncher;
  // Another program's, also one that names no process (a plain X client).
  return office::Keyboard::kElsewhere;
}

bool X11OfficeQuestions::ProgramsWindow(xcb_window_t window) {
  // Where a window manager runs, a program's windows are those it manages
  // (_NET_CLIENT_LIST), or lie in one; without one, any window shown.
  std::vector<xcb_window_t> clients;
  const bool managed = WindowManagerRuns() && netClientList_ != XCB_ATOM_NONE;
  if (managed) {
    if (const auto list = Ask<xcb_get_property_reply_t>(
            connection_, xcb_get_property(connection_, 0, root_, netClientList_, XCB_ATOM_WINDOW, 0, 4096),
            xcb_get_property_reply)) {
      const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
      clients.assign(windows, windows + xcb_get_property_value_length(list.get()) / 4);
    }
  }
  for (int depth = 0; depth < 8 && window != XCB_NONE && window != root_; ++depth) {
    if (managed) {
      if (std::find(clients.begin(), clients.end(), window) != clients.end()) return true;
    } else if (const auto attributes = Ask<xcb_get_window_attributes_reply_t>(
                   connection_, xcb_get_window_attributes(connection_, window), xcb_get_window_attributes_reply);
               attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      return true;
    }
    const auto tree =
        Ask<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, window), xcb_query_tree_reply);
    if (!tree) return false;
    window = tree->parent;
  }
  return false;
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

void X11OfficeQuestions::AskForAttention(xcb_window_t window) {
  // The window manager's way (_NET_WM_STATE_DEMANDS_ATTENTION, asked as a
  // pager would): its taskbar entry or frame shows it.
  if (netWmState_ != XCB_ATOM_NONE && netWmStateDemandsAttention_ != XCB_ATOM_NONE) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = netWmState_;
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = netWmStateDemandsAttention_;
    message.data.data32[3] = 2;  // from a pager
    Quietly(connection_,
            xcb_send_event_checked(connection_, 0, root_,
                                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                   reinterpret_cast<const char*>(&message)));
  }
  // And ICCCM's: the urgency hint of the window's WM_HINTS, nine words of
  // which the first holds the flags.
  const auto hints = Ask<xcb_get_property_reply_t>(
      connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
      xcb_get_property_reply);
  std::uint32_t words[9] = {};
  if (hints && hints->format == 32) {
    const int count = std::min(9, xcb_get_property_value_length(hints.get()) / 4);
    std::memcpy(words, xcb_get_property_value(hints.get()), static_cast<std::size_t>(count) * 4);
  }
  constexpr std::uint32_t kUrgencyHint = 1u << 8;
  words[0] |= kUrgencyHint;
  Quietly(connection_, xcb_change_property_checked(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                                                   XCB_ATOM_WM_HINTS, 32, 9, words));
  Note("a question of the office asks for the user's attention: the keyboard is in another program");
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

void X11OfficeQuestions::GiveKeyboardTo(xcb_window_t window, Directly directly) {
  const bool managed = WindowManagerRuns() && netActiveWindow_ != XCB_ATOM_NONE;
  if (managed) {
    Activate(window);
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    Quietly(connection_, xcb_configure_window_checked(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
  }
  if (!managed || directly == Directly::Also) {
    Quietly(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
  }
}

void X11OfficeQuestions::GiveFocusBack() {
  // The Open dialog when it is still up (its own widget with the keyboard,
  // the file name unless the user chose another, has it again), else the
  // launcher's window that had it.
  QWindow* target = Choosing();
  if (target == nullptr && focusWidgetBefore_) target = focusWidgetBefore_->window()->windowHandle();
  if (target == nullptr) return;
  // Through the window manager where one runs: it would pick the next
  // window itself.
  GiveKeyboardTo(static_cast<xcb_window_t>(target->winId()), Directly::IfNoWindowManager);
  if (Choosing() == nullptr && focusWidgetBefore_) focusWidgetBefore_->setFocus(Qt::OtherFocusReason);
}

}  // namespace spc::qt
