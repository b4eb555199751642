// The start of the office that a run needs, as a state and its bounds: fed
// with what happened and the time, it says what to do next. No process, pipe
// or display here: office_run.h looks at those and reports them.
//
//   not started --Started--> starting <--Asked--> asking its user
//        |                      |  \--Exited(ok)--> handing over to the
//        |                      |                   office that already ran
//        |                      +--Answered--> answering (a connection)
//        +--CannotRun / GiveUp / Exited(failed) / the budget spent--> given up
//
// The budget (StartBounds::start) is the time the office may take to answer,
// all waits of the run together; the time that a question of the office
// stands on screen is its user's, not the office's, and the budget waits with
// it. A soffice that hands its arguments to an office that already runs and
// exits leaves that office StartBounds::handOver to answer, at most.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/office_rules/run_bounds.h"

namespace spc::office {

using Clock = std::chrono::steady_clock;

struct StartBounds {
  Clock::duration start = RunBounds{}.start;
  Clock::duration handOver = RunBounds{}.handOver;
  // Attempts to connect once the office's socket is there: soon again after
  // the first (an office that has just bound its socket is about to answer),
  // then less and less often, a few times a second at most.
  Clock::duration firstAttemptSpacing = std::chrono::milliseconds(50);
  Clock::duration attemptInterval = std::chrono::milliseconds(250);
  // How often the desktop is asked whether the office shows a question.
  Clock::duration questionInterval = std::chrono::milliseconds(100);
};

class OfficeStart {
 public:
  enum class State { kNotStarted, kStarting, kAsking, kHandingOver, kAnswering, kGivenUp };
  enum class Reason {
    kNone,
    kEnding,
    kCannotRun,
    kEndedBeforeAnswer,
    kNoAnswerInTime,
    kStoppedAnswering,
    kBusy,
    kUnsafeOffice
  };

  explicit OfficeStart(StartBounds bounds = {}) : bounds_(bounds) {}

  // The office was started at `now`; the first attempt to connect is due
  // as soon as its socket is there.
  void Started(Clock::time_point now);
  // Each look at the starting office begins here: the time since the last
  // look during which the office asked its user is added to the budget.
  void Look(Clock::time_point now);
  // Whether an attempt to connect is due (the socket being there); Attempted
  // once one is begun.
  bool AttemptDue(Clock::time_point now) const { return now >= nextAttempt_; }
  void Attempted(Clock::time_point now);
  // Whether the desktop is to be asked about a question of the office's
  // (only while the started soffice is the office); Asked with its answer.
  bool QuestionLookDue(Clock::time_point now) const {
    return startedIsOffice_ && (state_ == State::kStarting || state_ == State::kAsking) && now >= nextQuestionLook_;
  }
  void Asked(bool asking, Clock::time_point now);
  // The started soffice ended: with success it handed over to an office that
  // already ran, which then has what is left of handOver to answer; else no
  // office will come (an answer that came meanwhile is Answered first).
  void Exited(bool ok, Clock::time_point now);
  void Answered();
  // What answered is not the started soffice's own office (an office of
  // the user's that took its arguments, or one that cannot be told apart):
  // the run never ends it.
  void AnsweredByAnother() { startedIsOffice_ = false; }
  // Gives up for good (kEnding: the launcher is asked to end; kCannotRun:
  // the office could not be started; kStoppedAnswering, kBusy: a call on a
  // connection to it was given up; kUnsafeOffice: the user's running office
  // would open, or opened, the pipe to others).
  void GiveUp(Reason reason);
  // Gives up when the budget is spent, never while the office asks its
  // user: true then.
  bool Expire(Clock::time_point now);

  State state() const { return state_; }
  Reason reason() const { return reason_; }
  bool givenUp() const { return state_ == State::kGivenUp; }
  bool asking() const { return state_ == State::kAsking; }
  // Whether the started soffice stayed to be the office (rather than handing
  // over to one that already ran and exiting).
  bool startedIsOffice() const { return startedIsOffice_; }
  Clock::time_point deadline() const { return deadline_; }
  // How long until the next look is needed: `interval`, or less when the
  // budget ends sooner.
  Clock::duration UntilNextLook(Clock::time_point now, Clock::duration interval) const;

 private:
  StartBounds bounds_;
  State state_ = State::kNotStarted;
  Reason reason_ = Reason::kNone;
  bool startedIsOffice_ = true;
  Clock::time_point deadline_{};
  Clock::time_point lastLook_{};
  Clock::time_point nextAttempt_{};
  Clock::duration attemptSpacing_{};
  Clock::time_point nextQuestionLook_{};
};

// Why the run gave up, as the diagnostics say it.
std::string_view Describe(OfficeStart::Reason reason);

}  // namespace spc::office
