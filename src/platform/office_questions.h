// What the desktop tells of an office that is starting: a window it shows
// before it answers on its pipe is a question to its user (a profile locked
// elsewhere, a warning), and the office waits for the answer. A desktop's
// toolkit implements it; the office's backend asks it while it waits.
#pragma once

#include <sys/types.h>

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
};

}  // namespace spc
