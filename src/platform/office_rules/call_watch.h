// How long a call into the office is waited for: the rule of one wait, fed
// with the office's signs of life and the time. No UNO or /proc here:
// main_thread_call.h gathers the signs and waits as this says.
//
// The office's main loop gives a sign of life each time it runs one of the
// launcher's probes: while it shows a dialog, waits for its user or runs a
// macro, and not while it is stuck. An office whose main thread works (a
// load, one long statement of a macro) or that waits on a disk or a share
// does not turn its loop, and is busy, not stuck: when busy counts as alive,
// the caller looks for such work every workLookInterval and reports it.
// The call is given up once the office has given no sign of life for
// `silence`.
#pragma once

#include <chrono>

namespace spc::office {

using Clock = std::chrono::steady_clock;

struct CallBounds {
  // How long the office may give no sign of life while the call waits.
  Clock::duration silence = std::chrono::seconds(60);
  // Whether an office at work counts as alive; off where a wait must stay
  // bounded whatever the office does.
  bool busyIsAlive = true;
  // How often the office is looked at for work.
  Clock::duration workLookInterval = std::chrono::seconds(1);
};

class CallWatch {
 public:
  CallWatch(CallBounds bounds, Clock::time_point start) : bounds_(bounds), lastSign_(start), lastWorkLook_(start) {}

  // The office's main loop ran one of the launcher's callbacks at `when`.
  void SignOfLife(Clock::time_point when);
  // Whether the office is to be looked at for work now; Worked with what
  // the look found.
  bool WorkLookDue(Clock::time_point now) const {
    return bounds_.busyIsAlive && now - lastWorkLook_ >= bounds_.workLookInterval;
  }
  void Worked(bool worked, Clock::time_point now);

  // How long the wait may still go on; zero once the office is silent.
  Clock::duration Left(Clock::time_point now) const;
  bool Silent(Clock::time_point now) const { return Left(now) == Clock::duration::zero(); }

 private:
  CallBounds bounds_;
  Clock::time_point lastSign_;
  Clock::time_point lastWorkLook_;
};

}  // namespace spc::office
