// What the desktop tells of an office: a window it shows before it answers
// on its pipe is a question to its user (a profile locked elsewhere, a
// warning), and the office waits for the answer; later, a dialog it shows
// while a call into it waits (a macro's message box or form) is its user's
// to answer. A desktop's toolkit implements it; the office's backend asks
// it while it waits.
#pragma once

#include <sys/types.h>

#include <optional>

namespace spc {

class OfficeQuestions {
 public:
  virtual ~OfficeQuestions() = default;

  // Whether a process of the session `session` (the office the launcher
  // started, in a session of its own) shows a top-level window now. While
  // it does, the keyboard goes where office_rules/question_keeper.h says:
  // the window manager's focus on the question as it shows is undone, the
  // user's own moves never are, and once the question is gone the keyboard
  // goes back. Called a few times a second while the office starts.
  virtual bool Asking(pid_t session) = 0;

  // Whether the office process `office` waits for its user now: a dialog of
  // it is up (true), windows of it are up and none is a dialog (false), or
  // none of its windows can be seen (nothing). A pure look: nothing moves.
  // Called about once a second while a call into the office waits.
  virtual std::optional<bool> AsksItsUser(pid_t office) = 0;
};

}  // namespace spc
