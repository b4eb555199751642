// How long a call into the office is waited for: the rule of one wait, fed
// with the office's signs of life and the time. No UNO or /proc here:
// main_thread_call.h gathers the signs and waits as this says.
//
// The office's main loop gives a sign of life each time it runs one of the
// launcher's probes: while it shows a dialog, waits for its user or runs a
// macro, and not while it is stuck. An office whose main thread works (a
// load, one long statement of a macro) or that waits on a disk or a share
// does not turn its loop, and is at work, not stuck: when that counts as
// alive, the caller looks at the office every workLookInterval and reports
// what it found. The call is given up as silent once the office has given
// no sign of life for `silence`.
//
// An office can also be alive and never come back: a macro that loops for
// ever (spinning, or sleeping between its steps and turning the main loop
// as it does), a filter that never ends, a share that never answers. So
// once the office has been stalled for `ceiling` without any progress (no
// file read or written), the call is given up as busy: the office is left to
// it. Stalled: busy (its main thread working kBusyShare of the time or
// more, or waiting on files), or, where the desktop shows the office's
// windows, showing none that waits for its user, however little it works (a
// loop that sleeps between its steps). A load from a slow share reads as it
// goes, and is waited for however long it takes. An office that waits for
// its user (a dialog up) is waited for as long as the user takes: where its
// windows cannot be seen, it is told by how little it works (for the
// launcher's probes alone, far below kBusyShare).
#pragma once

#include <chrono>
#include <optional>

#include "platform/office_rules/run_bounds.h"

namespace spc::office {

using Clock = std::chrono::steady_clock;

struct CallBounds {
  // How long the office may give no sign of life while the call waits.
  Clock::duration silence = RunBounds{}.silence;
  // Whether an office at work counts as alive; off where a wait must stay
  // bounded whatever the office does.
  bool busyIsAlive = true;
  // How often the office is looked at for work.
  Clock::duration workLookInterval = std::chrono::seconds(1);
  // How long the office may stay busy without progress.
  Clock::duration ceiling = RunBounds{}.ceiling;
};

// What one look at the office found since the look before.
struct Work {
  // The processor time its main thread spent.
  Clock::duration mainThreadTime{};
  // One of its threads waits on a file (a disk, a share).
  bool waitingOnFiles = false;
  // It read or wrote a file, however it did (a read that moves no file
  // position counts as much as one that does).
  bool progressed = false;
  // What the desktop shows of it: a window of it that waits for its user (a
  // dialog: true), windows of it and none that does (false), or nothing
  // that tells (none of its windows can be seen).
  std::optional<bool> asksItsUser = std::nullopt;
  // A sign that it is at work.
  bool worked() const { return waitingOnFiles || mainThreadTime > Clock::duration::zero(); }
};

// The share of the time between two looks that the main thread must work
// for the office to count as busy. A macro that sleeps between its steps
// works well above it; an office that waits for its user works only to
// answer the launcher's probes (a few a second, well under a millisecond
// each) and to blink a caret, far below it.
inline constexpr double kBusyShare = 0.02;
// How long an office must stay below that share for its busy stretch to
// end: a macro that works a moment every few seconds is busy all along.
inline constexpr Clock::duration kQuietEnd = std::chrono::seconds(10);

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
  void Worked(const Work& work, Clock::time_point now);

  enum class Verdict { kWait, kSilent, kBusy };
  Verdict Judge(Clock::time_point now) const;
  // How long the wait may go on before the next judgement is due; zero once
  // the verdict is not kWait.
  Clock::duration Left(Clock::time_point now) const;

 private:
  CallBounds bounds_;
  Clock::time_point lastSign_;
  Clock::time_point lastWorkLook_;
  // Since when the office has been stalled without progress, if it is.
  std::optional<Clock::time_point> busySince_;
  // When it was last found stalled, and whether the latest look found it
  // so: an office is given up as busy only while it is.
  Clock::time_point lastBusy_;
  bool stalledNow_ = false;
};

}  // namespace spc::office
