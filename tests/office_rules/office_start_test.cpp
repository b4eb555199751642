// The start of the office as a state and its bounds, on a made-up clock: the
// budget, the time a question is up, a soffice that hands over, the pace of
// the attempts and of the looks for a question.
#include "platform/office_rules/office_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;
using State = OfficeStart::State;
using Reason = OfficeStart::Reason;

// One thing that happens to the starting office, at a time after its start.
struct Event {
  enum Kind { kLook, kAsking, kNotAsking, kExitedOk, kExitedFailed, kAnswered } kind;
  Clock::duration at;
};

struct Case {
  const char* what;
  std::vector<Event> events;
  Clock::duration lookedAt;  // when the budget is looked at last
  State state;
  Reason reason;
};

// The bounds of the launcher, but a budget of 60 s and a hand-over of 15 s.
TEST(OfficeStart, TheBudgetRunsWhileTheOfficeStartsAndWaitsWhileItAsks) {
  const std::vector<Case> cases = {
      {"no answer within the budget", {}, 59999ms, State::kStarting, Reason::kNone},
      {"the budget spent", {}, 60s, State::kGivenUp, Reason::kNoAnswerInTime},
      {"answered in time", {{Event::kAnswered, 30s}}, 90s, State::kAnswering, Reason::kNone},
      // Up from 10 s to 80 s: 70 s of the user's, added to the budget.
      {"a question up for 70 s",
       {{Event::kAsking, 10s}, {Event::kLook, 40s}, {Event::kLook, 80s}, {Event::kNotAsking, 80s}},
       129s,
       State::kStarting,
       Reason::kNone},
      {"a question up for 70 s, then the rest of the budget",
       {{Event::kAsking, 10s}, {Event::kLook, 40s}, {Event::kLook, 80s}, {Event::kNotAsking, 80s}},
       130s,
       State::kGivenUp,
       Reason::kNoAnswerInTime},
      {"a question still up long after the budget",
       {{Event::kAsking, 10s}, {Event::kLook, 300s}, {Event::kLook, 3600s}},
       3600s,
       State::kAsking,
       Reason::kNone},
      // The time between two looks is the user's when the question was up
      // at the first of them.
      {"a question up from the look at 50 s to the one at 55 s",
       {{Event::kLook, 50s}, {Event::kAsking, 50s}, {Event::kLook, 55s}, {Event::kNotAsking, 55s}},
       64999ms,
       State::kStarting,
       Reason::kNone},
      {"a question up from the look at 50 s to the one at 55 s, then the rest",
       {{Event::kLook, 50s}, {Event::kAsking, 50s}, {Event::kLook, 55s}, {Event::kNotAsking, 55s}},
       65s,
       State::kGivenUp,
       Reason::kNoAnswerInTime},
      {"a soffice that hands over early: 15 s for the office that runs",
       {{Event::kExitedOk, 2s}},
       17s,
       State::kGivenUp,
       Reason::kNoAnswerInTime},
      {"a soffice that hands over early, answered",
       {{Event::kExitedOk, 2s}, {Event::kAnswered, 16s}},
       100s,
       State::kAnswering,
       Reason::kNone},
      {"a soffice that hands over late keeps the budget",
       {{Event::kExitedOk, 50s}},
       59999ms,
       State::kHandingOver,
       Reason::kNone},
      {"a soffice that fails", {{Event::kExitedFailed, 1s}}, 2s, State::kGivenUp, Reason::kEndedBeforeAnswer},
      {"an exit after the answer changes nothing",
       {{Event::kAnswered, 1s}, {Event::kExitedFailed, 2s}},
       90s,
       State::kAnswering,
       Reason::kNone},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfficeStart start({.start = 60s, .handOver = 15s});
    start.Started(t0);
    for (const Event& e : c.events) {
      const Clock::time_point now = t0 + e.at;
      start.Look(now);
      switch (e.kind) {
        case Event::kLook:
          break;
        case Event::kAsking:
        case Event::kNotAsking:
          start.Asked(e.kind == Event::kAsking, now);
          break;
        case Event::kExitedOk:
        case Event::kExitedFailed:
          start.Exited(e.kind == Event::kExitedOk, now);
          break;
        case Event::kAnswered:
          start.Answered();
          break;
      }
    }
    start.Look(t0 + c.lookedAt);
    (void)start.Expire(t0 + c.lookedAt);
    EXPECT_EQ(start.state(), c.state);
    EXPECT_EQ(start.reason(), c.reason);
  }
}

TEST(OfficeStart, TheBudgetNeverRunsOutWhileTheOfficeAsks) {
  OfficeStart start({.start = 60s});
  const Clock::time_point t0{};
  start.Started(t0);
  start.Asked(true, t0 + 1s);
  EXPECT_FALSE(start.Expire(t0 + 1h));
  EXPECT_EQ(start.state(), State::kAsking);
  start.Asked(false, t0 + 1h);
  EXPECT_TRUE(start.Expire(t0 + 1h));
  EXPECT_EQ(start.reason(), Reason::kNoAnswerInTime);
}

TEST(OfficeStart, AGivenUpStartStaysGivenUpWithItsFirstReason) {
  OfficeStart start;
  start.Started(Clock::time_point{});
  start.GiveUp(Reason::kEnding);
  start.Answered();
  start.Exited(false, Clock::time_point{} + 1s);
  EXPECT_FALSE(start.Expire(Clock::time_point{} + 1h));
  EXPECT_EQ(start.state(), State::kGivenUp);
  EXPECT_EQ(start.reason(), Reason::kEnding);
  EXPECT_EQ(Describe(start.reason()), "the launcher is ending");
}

// Looks every 20 ms over the first second, the socket there from the start:
// an attempt at once, then 50, 100, 200 ms apart, then every 250 ms.
TEST(OfficeStart, AttemptsComeSoonAfterTheFirstThenAFewTimesASecond) {
  OfficeStart start;
  const Clock::time_point t0{};
  start.Started(t0);
  std::vector<long> attempts;
  for (auto at = 0ms; at <= 1000ms; at += 20ms) {
    if (start.AttemptDue(t0 + at)) {
      start.Attempted(t0 + at);
      attempts.push_back(static_cast<long>(at.count()));
    }
  }
  EXPECT_EQ(attempts, (std::vector<long>{0, 60, 160, 360, 620, 880}));
}

TEST(OfficeStart, TheDesktopIsAskedAboutAQuestionTenTimesASecondWhileTheStartedOfficeIsTheOffice) {
  OfficeStart start;
  const Clock::time_point t0{};
  start.Started(t0);
  int looks = 0;
  for (auto at = 0ms; at < 1000ms; at += 20ms) {
    if (start.QuestionLookDue(t0 + at)) {
      start.Asked(false, t0 + at);
      ++looks;
    }
  }
  EXPECT_EQ(looks, 10);
  // Handed over to an office that already ran: its questions are not this
  // run's to wait for.
  start.Exited(true, t0 + 1s);
  EXPECT_FALSE(start.QuestionLookDue(t0 + 2s));
  EXPECT_FALSE(start.startedIsOffice());
}

TEST(OfficeStart, TheNextLookComesNoLaterThanTheBudgetsEnd) {
  OfficeStart start({.start = 60s});
  const Clock::time_point t0{};
  start.Started(t0);
  EXPECT_EQ(start.UntilNextLook(t0, 20ms), 20ms);
  EXPECT_EQ(start.UntilNextLook(t0 + 59990ms, 20ms), 10ms);
  EXPECT_EQ(start.UntilNextLook(t0 + 61s, 20ms), 0ms);
}

}  // namespace
}  // namespace spc::office
