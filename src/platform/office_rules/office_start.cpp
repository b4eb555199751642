/*
 * Runs the office start as a state machine. Each call records an event or the current time and
 * updates the state, the deadline and when the next attempt and question look are due; the caller
 * does the process and pipe work and asks AttemptDue, QuestionLookDue and Expire. Started must
 * come first, because it sets the deadline and the schedules. GiveUp keeps the first reason it was
 * given.
 */
#include "platform/office_rules/office_start.h"

#include <algorithm>

namespace spc::office {

namespace {

bool Waiting(OfficeStart::State state) {
  return state == OfficeStart::State::kStarting || state == OfficeStart::State::kAsking ||
         state == OfficeStart::State::kHandingOver;
}

}  // namespace

void OfficeStart::Started(Clock::time_point now) {
  state_ = State::kStarting;
  deadline_ = now + bounds_.start;
  lastLook_ = now;
  nextAttempt_ = now;
  attemptSpacing_ = bounds_.firstAttemptSpacing;
  nextQuestionLook_ = now;
}

void OfficeStart::Look(Clock::time_point now) {
  // The time since the last look while asking moves the deadline back, so the budget waits while a
  // question is on screen.
  if (state_ == State::kAsking) deadline_ += now - lastLook_;
  lastLook_ = now;
}

void OfficeStart::Attempted(Clock::time_point now) {
  nextAttempt_ = now + attemptSpacing_;
  // Spacing doubles up to attemptInterval: with the defaults, 50, 100, 200, 250, 250 ms.
  attemptSpacing_ = std::min(2 * attemptSpacing_, bounds_.attemptInterval);
}

void OfficeStart::Asked(bool asking, Clock::time_point now) {
  nextQuestionLook_ = now + bounds_.questionInterval;
  if (state_ == State::kStarting || state_ == State::kAsking) state_ = asking ? State::kAsking : State::kStarting;
}

void OfficeStart::Exited(bool ok, Clock::time_point now) {
  // An exit after Answered or GiveUp changes nothing.
  if (!Waiting(state_)) return;
  if (!ok) {
    GiveUp(Reason::kEndedBeforeAnswer);
    return;
  }
  startedIsOffice_ = false;
  state_ = State::kHandingOver;
  // handOver only shortens the deadline: with 5 s of budget left and a 10 s handOver, 5 s remain.
  deadline_ = std::min(deadline_, now + bounds_.handOver);
}

void OfficeStart::Answered() {
  if (state_ != State::kGivenUp) state_ = State::kAnswering;
}

void OfficeStart::GiveUp(Reason reason) {
  if (state_ == State::kGivenUp) return;
  state_ = State::kGivenUp;
  reason_ = reason;
}

bool OfficeStart::Expire(Clock::time_point now) {
  // kAsking never expires, but kHandingOver does.
  if (!Waiting(state_) || state_ == State::kAsking || now < deadline_) return false;
  GiveUp(Reason::kNoAnswerInTime);
  return true;
}

Clock::duration OfficeStart::UntilNextLook(Clock::time_point now, Clock::duration interval) const {
  // A passed deadline gives zero, so the next look comes at once and Expire gives up.
  return std::clamp<Clock::duration>(deadline_ - now, Clock::duration::zero(), interval);
}

std::string_view Describe(OfficeStart::Reason reason) {
  switch (reason) {
    case OfficeStart::Reason::kNone:
      return "";
    case OfficeStart::Reason::kEnding:
      return "the launcher is ending";
    case OfficeStart::Reason::kCannotRun:
      return "the office cannot be run";
    case OfficeStart::Reason::kEndedBeforeAnswer:
      return "the office ended before it answered";
    case OfficeStart::Reason::kNoAnswerInTime:
      return "no answer on the pipe in time";
    case OfficeStart::Reason::kStoppedAnswering:
      return "the office stopped answering";
    case OfficeStart::Reason::kBusy:
      return "the office stayed busy without progress";
    case OfficeStart::Reason::kUnsafeOffice:
      return "the user's running office opens the pipe to others";
  }
  return "";
}

}  // namespace spc::office
