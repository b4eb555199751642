// The office's questions on an X11 desktop (see OfficeQuestions): its
// top-level windows found by the process that shows them, and brought above
// the launcher's window with the keyboard.
#pragma once

#include <xcb/xcb.h>

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "platform/libreoffice/office_questions.h"
#include "platform/qt/typing_pause.h"

namespace spc::qt {

class X11OfficeQuestions final : public libreoffice::OfficeQuestions {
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

 private:
  // The top-most viewable top-level window shown by a process of `session`;
  // XCB_NONE when there is none.
  xcb_window_t FindWindowOf(pid_t session);
  // Raises `window` and gives it the keyboard: through the window manager
  // where one runs (it decides stacking and focus there), else directly.
  void BringForward(xcb_window_t window);
  void GiveFocusBack();
  // Asks the window manager to raise `window` and give it the keyboard, as a
  // pager would.
  void Activate(xcb_window_t window);
  bool WindowManagerRuns();
  xcb_atom_t Atom(const char* name);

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
  TypingPause typing_;
};

}  // namespace spc::qt
