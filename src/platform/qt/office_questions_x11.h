// The office's questions on an X11 desktop (see OfficeQuestions): its
// top-level windows found by the process that shows them, kept from the
// keyboard while the user chooses a workbook, then brought above the
// launcher's window with it. No keyboard grab is ever taken: keys the user
// sends to another program, another launcher or the window manager go there.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <memory>
#include <string>

#include "platform/office_questions.h"
#include "platform/qt/typing_pause.h"

namespace spc::qt {

class X11OfficeQuestions final : public OfficeQuestions, private QAbstractNativeEventFilter {
 public:
  // Null where the application does not run on X11 (a Wayland session
  // without X): other programs' windows cannot be seen there.
  static std::shared_ptr<X11OfficeQuestions> Make();

  X11OfficeQuestions(xcb_connection_t* connection, xcb_window_t root);
  ~X11OfficeQuestions() override;
  X11OfficeQuestions(const X11OfficeQuestions&) = delete;
  X11OfficeQuestions& operator=(const X11OfficeQuestions&) = delete;

  // How long a question of the office must have been up, and the user have
  // typed nothing into the launcher's windows, before it is brought forward
  // with the keyboard once the Open dialog is closed: keys typed right after
  // the choice are not to answer it.
  static constexpr std::chrono::milliseconds kTypingPause{1000};

  // While the launcher's Open dialog (a modal window of its own) is up, a
  // question stays under the dialog: should the window manager give it the
  // keyboard as it shows, the keyboard goes straight back to the dialog,
  // where the user may be typing. Once the dialog is closed, the question is
  // brought above the launcher's window with the keyboard.
  bool Asking(pid_t session) override;

  // A startup notification id (DESKTOP_STARTUP_ID) for an office started
  // now: it carries the X server's present time, which GTK gives the office's
  // first windows as their last user activity. A window manager then gives a
  // question of that office the keyboard as it shows only if the user has
  // done nothing since. Empty if the X server's time cannot be read.
  static std::string StartupId();

 private:
  // Sees the launcher's windows lose the keyboard, as it happens.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // The launcher's modal window that is up (the Open dialog), if any.
  static QWindow* Choosing();
  // The top-most viewable top-level window shown by a process of `session`;
  // XCB_NONE when there is none.
  xcb_window_t FindWindowOf(pid_t session);
  // Whether `window`, or a window it lies in, is shown by a process of
  // `session`.
  bool ShownBy(xcb_window_t window, pid_t session);
  // The session of the process a window's _NET_WM_PID names; -1 if none.
  static pid_t SessionOf(const xcb_get_property_reply_t* pid);
  // Gives the keyboard back to `dialog` if a window of the office has it.
  void KeepKeyboardIn(QWindow* dialog);
  // Raises `window` and gives it the keyboard: through the window manager
  // where one runs (it decides stacking and focus there), else directly.
  // `Also`: directly as well, without waiting for the window manager.
  enum class Directly { IfNoWindowManager, Also };
  void GiveKeyboardTo(xcb_window_t window, Directly directly);
  // Once the question is gone: the keyboard to the Open dialog if it is
  // still up, else to the launcher's window that had it.
  void GiveFocusBack();
  // Asks the window manager to raise `window` and give it the keyboard, as a
  // pager would.
  void Activate(xcb_window_t window);
  bool WindowManagerRuns();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmPid_;
  xcb_atom_t netClientList_;
  xcb_atom_t netActiveWindow_;
  xcb_atom_t netSupportingWmCheck_;
  // The office's session, once asked about.
  pid_t session_ = 0;
  // Whether the office showed a question since it last showed none, and
  // the one last brought forward.
  bool asked_ = false;
  xcb_window_t shown_ = XCB_NONE;
  // The office's window that waits to be brought forward, and since when.
  xcb_window_t pending_ = XCB_NONE;
  std::chrono::steady_clock::time_point pendingSince_{};
  // The launcher's own widget that had the keyboard when the office last
  // showed none: it has it again once the question is gone.
  QPointer<QWidget> focusWidgetBefore_;
  // When the office was last looked at: it is starting while it is.
  std::chrono::steady_clock::time_point lastAsked_{};
  // The context of the checks queued from the event filter.
  QObject context_;
  TypingPause typing_;
};

}  // namespace spc::qt
