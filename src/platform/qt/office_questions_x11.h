// The office's questions on an X11 desktop (see OfficeQuestions): its
// top-level windows found by the process that shows them, and brought above
// the launcher's window with the keyboard.
#pragma once

#include <xcb/xcb.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <memory>
#include <string>

#include "platform/office_questions.h"
#include "platform/qt/typing_pause.h"

namespace spc::qt {

class X11OfficeQuestions final : public OfficeQuestions {
 public:
  // Null where the application does not run on X11 (a Wayland session
  // without X): other programs' windows cannot be seen there.
  static std::shared_ptr<X11OfficeQuestions> Make();

  X11OfficeQuestions(xcb_connection_t* connection, xcb_window_t root);

  // How long a question of the office must have been up, and the user have
  // typed nothing into the launcher's windows, before it is brought forward
  // with the keyboard: keys typed for the Open dialog are not to answer it.
  static constexpr std::chrono::milliseconds kTypingPause{1000};

  bool Asking(pid_t session) override;

  // A startup notification id (DESKTOP_STARTUP_ID) for an office started
  // now: it carries the X server's present time, which GTK gives the office's
  // first windows as their last user activity. A window manager then gives a
  // question of that office the keyboard as it shows only if the user has
  // done nothing since; keys typed into the Open dialog meanwhile stay
  // there. Empty if the X server's time cannot be read.
  static std::string StartupId();

 private:
  // The top-most viewable top-level window shown by a process of `session`;
  // XCB_NONE when there is none.
  xcb_window_t FindWindowOf(pid_t session);
  // Raises `window` and gives it the keyboard: through the window manager
  // where one runs (it decides stacking and focus there), else directly.
  void BringForward(xcb_window_t window);
  void GiveFocusBack();
  // While the office starts, each key typed into the launcher's Open dialog
  // grabs the keyboard for the dialog until the user pauses: a question that
  // the window manager gives the keyboard as it shows gets none of the keys
  // meant for the dialog.
  void HoldKeyboard();
  // (Again) while the keyboard is held: Qt lets go of it with its popups.
  void GrabKeyboard();
  void ReleaseKeyboard();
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
  // The office's window last brought forward, and the window that had the
  // keyboard when the office last showed none.
  xcb_window_t shown_ = XCB_NONE;
  xcb_window_t focusBefore_ = XCB_NONE;
  // The office's window that waits to be brought forward, and since when.
  xcb_window_t pending_ = XCB_NONE;
  std::chrono::steady_clock::time_point pendingSince_{};
  // The launcher's own widget that had the keyboard then (the dialog's file
  // name, say): it has it again once the question is gone.
  QPointer<QWidget> focusWidgetBefore_;
  // When the office was last looked at: it is starting while it is.
  std::chrono::steady_clock::time_point lastAsked_{};
  // The dialog the keyboard is held for, until release_ runs out.
  QPointer<QWindow> holdFor_;
  bool keyboardHeld_ = false;
  QTimer release_;
  TypingPause typing_{[this] { HoldKeyboard(); }};
};

}  // namespace spc::qt
