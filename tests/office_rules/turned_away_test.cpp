// A spreadsheet that turns the launcher's calls away, on a made-up clock:
// how long each call waits before it is made again, when the patience ends,
// and what a call the spreadsheet takes changes.
#include "platform/office_rules/turned_away.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;

// One event of a run: a call made at `asked` turned away at `at` (the answer
// expected: the wait before the next attempt, or none), or a call taken at
// `at`.
struct Event {
  Clock::duration asked;
  Clock::duration at;
  bool taken = false;
  std::optional<Clock::duration> wait = std::nullopt;
};

struct Case {
  const char* what;
  std::vector<Event> events;
  Clock::duration spentAt;  // when Spent is asked, after the events
  bool spent;
};

Event TurnedAway(Clock::duration asked, Clock::duration at, std::optional<Clock::duration> wait) {
  return {asked, at, false, wait};
}
Event Taken(Clock::duration at) { return {at, at, true}; }

TEST(TurnedAwayCalls, ABusySpreadsheetIsAskedAgainUntilTheBusyCeiling) {
  const std::vector<Case> cases = {
      {"turned away once, at once", {TurnedAway(0s, 0s, 100ms)}, 0s, false},
      {"the wait grows with the time turned away",
       {TurnedAway(0s, 0s, 100ms), TurnedAway(0s, 999ms, 100ms), TurnedAway(0s, 5s, 500ms), TurnedAway(0s, 10s, 1s),
        TurnedAway(0s, 200s, 1s)},
       200s,
       false},
      {"the last wait ends at the ceiling", {TurnedAway(0s, 299500ms, 500ms)}, 299500ms, false},
      {"turned away for 5 min: given up", {TurnedAway(0s, 4min, 1s), TurnedAway(0s, 5min, std::nullopt)}, 5min, true},
      {"a call asked late counts from its own start",
       {Taken(10s), TurnedAway(100s, 100s, 100ms), TurnedAway(100s, 399s, 1s), TurnedAway(100s, 400s, std::nullopt)},
       400s,
       true},
      // The span goes across calls: a run of calls all turned away waits
      // out one ceiling, not one per call.
      {"the next call turned away too goes on the same span",
       {TurnedAway(0s, 200s, 1s), TurnedAway(201s, 201s, 1s), TurnedAway(201s, 300s, std::nullopt)},
       300s,
       true},
      {"once spent, the next call turned away is given up at once",
       {TurnedAway(0s, 300s, std::nullopt), TurnedAway(301s, 301s, std::nullopt)},
       301s,
       true},
      // A call taken is progress: the next call turned away starts afresh.
      {"a call taken starts the patience afresh",
       {TurnedAway(0s, 250s, 1s), Taken(260s), TurnedAway(270s, 270s, 100ms), TurnedAway(270s, 569s, 1s)},
       569s,
       false},
      {"a call taken after the patience ended",
       {TurnedAway(0s, 300s, std::nullopt), Taken(400s), TurnedAway(410s, 410s, 100ms)},
       410s,
       false},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TurnedAwayCalls calls({.silence = 60s, .busyIsAlive = true, .workLookInterval = 1s, .ceiling = 5min});
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& e = c.events[i];
      SCOPED_TRACE(i);
      if (e.taken) {
        calls.Taken();
      } else {
        EXPECT_EQ(calls.TurnedAway(t0 + e.asked, t0 + e.at), e.wait);
      }
    }
    EXPECT_EQ(calls.Spent(t0 + c.spentAt), c.spent);
  }
}

TEST(TurnedAwayCalls, ItsPatienceIsTheOfficesBusyCeiling) {
  const Clock::time_point t0{};
  TurnedAwayCalls calls;
  EXPECT_FALSE(calls.Spent(t0));
  ASSERT_TRUE(calls.TurnedAway(t0, t0 + CallBounds{}.ceiling - 1ms).has_value());
  EXPECT_EQ(calls.TurnedAway(t0, t0 + CallBounds{}.ceiling), std::nullopt);
  EXPECT_TRUE(calls.Spent(t0 + CallBounds{}.ceiling));
}

}  // namespace
}  // namespace spc::office
