// The office's questions on an X11 desktop (see OfficeQuestions): its
// top-level windows found by the process that shows them, and the keyboard
// moved as office_rules/question_keeper.h decides. No keyboard grab is ever
// taken: keys the user sends to another program, another launcher or the
// window manager go there.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/office_questions.h"
#include "platform/office_rules/question_keeper.h"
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

  // Looks at the desktop, tells the keeper what it shows and moves the
  // keyboard as it says.
  bool Asking(pid_t session) override;
  // A viewable top-level window of `office` whose type is a dialog's
  // (_NET_WM_WINDOW_TYPE_DIALOG: message boxes, forms, the office's own
  // questions; not its floating toolbars, which are utility windows).
  std::optional<bool> AsksItsUser(pid_t office) override;

  // A startup notification id (DESKTOP_STARTUP_ID) for an office started
  // now: it carries the X server's present time, which GTK gives the office's
  // first windows as their last user activity. A window manager then gives a
  // question of that office the keyboard as it shows only if the user has
  // done nothing since. Empty if the X server's time cannot be read.
  static std::string StartupId();

 private:
  // Sees the launcher's windows lose the keyboard, or the window manager
  // activate another window, as it happens: the desktop is looked at again
  // at once.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // One look: the scene, the keeper's decision, the move.
  bool Look();
  // The launcher's modal window that is up (the Open dialog), if any.
  static QWindow* Choosing();
  // The top-level windows: the root's children (the windows themselves where
  // no window manager reparents them, its frames where one does), then the
  // clients a window manager lists.
  std::vector<xcb_window_t> TopLevels();
  // The top-most viewable top-level window shown by a process of `session`;
  // XCB_NONE when there is none.
  xcb_window_t FindWindowOf(pid_t session);
  // Where the keyboard is: in a window of the office's session, of the
  // launcher's, of another program's, or nowhere; `window` is the window
  // that has it.
  office::Keyboard KeyboardNow(xcb_window_t& window);
  // Whether `window`, or a window it lies in, is a program's (not one of the
  // window manager's own).
  bool ProgramsWindow(xcb_window_t window);
  // The process that shows `window`, or a window it lies in; -1 if none says.
  pid_t ShownByProcess(xcb_window_t window);
  // The process a window's _NET_WM_PID names; -1 if none.
  static pid_t ProcessOf(const xcb_get_property_reply_t* pid);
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
  // Marks `window` as asking for the user's attention, without moving it or
  // the keyboard.
  void AskForAttention(xcb_window_t window);
  bool WindowManagerRuns();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmPid_;
  xcb_atom_t netClientList_;
  xcb_atom_t netActiveWindow_;
  xcb_atom_t netSupportingWmCheck_;
  xcb_atom_t netWmState_;
  xcb_atom_t netWmStateDemandsAttention_;
  xcb_atom_t netWmWindowType_;
  xcb_atom_t netWmWindowTypeDialog_;
  // The office's session, once asked about.
  pid_t session_ = 0;
  office::QuestionKeeper keeper_;
  // The other program's window that last had the keyboard.
  xcb_window_t otherProgram_ = XCB_NONE;
  // The launcher's own widget that had the keyboard when the office last
  // showed no question: it has it again once a question has come and gone.
  QPointer<QWidget> focusWidgetBefore_;
  // The context of the looks queued from the event filter.
  QObject context_;
  TypingPause typing_;
};

}  // namespace spc::qt
