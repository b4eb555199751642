// How long a spreadsheet that turns the launcher's calls away is asked again:
// the rule of a busy server, fed with the calls it turned away and those it
// took, and the time. No COM here: the Windows backend's calls and its
// message filter ask it and wait as it says.
//
// A spreadsheet application that is busy (starting with slow add-ins, a
// dialog of its own up) answers a call at once by turning it away: the call
// did not run, and may be made again. Such an application is alive, since
// it answers, and at work without progress, since it takes nothing: it is
// given the patience of an office busy without progress (CallWatch's
// ceiling). The span runs from the first call it turned away and goes across
// calls until it takes one; once the ceiling is reached, every call it turns
// away is given up at once until it takes one again, so that a run whose
// calls are all turned away waits out one ceiling, not one per call.
//
// Between two attempts the wait grows with the time already turned away: a
// tenth of it, at least `kFirstWait` (a start that only needs a moment is
// asked again soon) and at most the bounds' workLookInterval, and never past
// the ceiling.
#pragma once

#include <chrono>
#include <optional>

#include "platform/office_rules/call_watch.h"

namespace spc::office {

class TurnedAwayCalls {
 public:
  static constexpr Clock::duration kFirstWait = std::chrono::milliseconds(100);

  explicit TurnedAwayCalls(CallBounds bounds = {}) : bounds_(bounds) {}

  // A call first made at `asked` was turned away at `when`: how long to wait
  // before making it again, or none once the patience is over.
  std::optional<Clock::duration> TurnedAway(Clock::time_point asked, Clock::time_point when);
  // A call was taken (it ran, whatever its result).
  void Taken() { watch_.reset(); }
  // Whether the application has turned calls away for the whole patience,
  // and taken none since.
  bool Spent(Clock::time_point now) const;

 private:
  CallBounds bounds_;
  // Engaged while the application turns calls away and has taken none since
  // the first of them; busy without progress from that call's start.
  std::optional<CallWatch> watch_;
  Clock::time_point since_;
};

}  // namespace spc::office
