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
  // it does, that window is kept above the launcher's window with the
  // keyboard, except while the user chooses in the launcher's Open dialog,
  // which keeps the keyboard then; once none is shown any longer, the
  // keyboard goes back to where it was. Called a few times a second while the
  // office starts.
  virtual bool Asking(pid_t session) = 0;
};

}  // namespace spc
