// How long a call into the office is waited for, on a made-up clock: signs of
// life from its main loop, work seen while it is busy, silence, and an
// office busy without progress.
#include "platform/office_rules/call_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;
using Verdict = CallWatch::Verdict;

// Looks for work every second, from `from` to `to`, each finding `work`;
// with a `period`, only every period from `from` on, the looks between
// finding nothing.
struct Span {
  Clock::duration from;
  Clock::duration to;
  Work work;
  Clock::duration period{};
};

// What a look a second after the one before finds.
constexpr Work kIdle{};
constexpr Work kWorking{.mainThreadTime = 10ms};
// A main thread that spins (a long statement of a macro, a filter).
constexpr Work kBusy{.mainThreadTime = 1s};
constexpr Work kBusyReading{.mainThreadTime = 1s, .progressed = true};
constexpr Work kWaitingOnAShare{.waitingOnFiles = true};
// A share that answers slowly: the office waits on it, and a read comes
// through now and then (the office reads at given positions: no position
// of a file it holds moves, its reads count all the same).
constexpr Work kShareRead{.mainThreadTime = 2ms, .waitingOnFiles = true, .progressed = true};
// A macro loop that sleeps between its steps (Wait, DoEvents), working a
// tenth of the time: under a quarter, which is not busy enough for a
// threshold of 25 %.
constexpr Work kSleepingLoop{.mainThreadTime = 100ms};
// A step of a loop that then sleeps for seconds.
constexpr Work kAStepOfALoop{.mainThreadTime = 200ms};
// An office that waits for its user: its main thread works only to answer
// the launcher's probes.
constexpr Work kAnsweringProbes{.mainThreadTime = 1ms};
// The same, where the desktop shows the office's windows: a dialog of it up,
// or none (a loop that sleeps nearly all the time, Wait or DoEvents between
// short steps, works as little).
constexpr Work kDialogUp{.mainThreadTime = 1ms, .asksItsUser = true};
constexpr Work kNoDialog{.mainThreadTime = 1ms, .asksItsUser = false};
constexpr Work kNoDialogReading{.mainThreadTime = 1ms, .progressed = true, .asksItsUser = false};

struct Case {
  const char* what;
  bool busyIsAlive;
  std::vector<Clock::duration> signs;  // the main loop ran a probe
  std::vector<Span> looks;
  Clock::duration at;
  Verdict verdict;
  Clock::duration left;
};

TEST(CallWatch, ACallIsGivenUpWhenTheOfficeIsSilentOrBusyWithoutProgress) {
  const std::vector<Case> cases = {
      {"fresh", true, {}, {}, 0s, Verdict::kWait, 60s},
      {"silent from the start", true, {}, {}, 60s, Verdict::kSilent, 0s},
      {"the main loop answered at 50 s", true, {50s}, {}, 100s, Verdict::kWait, 10s},
      {"signs out of order", true, {50s, 20s}, {}, 100s, Verdict::kWait, 10s},
      {"idle looks are no sign of life", true, {}, {{1s, 59s, kIdle}}, 60s, Verdict::kSilent, 0s},
      {"working a little keeps it alive", true, {}, {{1s, 100s, kWorking}}, 100s, Verdict::kWait, 60s},
      {"working, where that is not alive", false, {}, {{1s, 100s, kWorking}}, 60s, Verdict::kSilent, 0s},
      // A macro that loops for ever and turns the main loop now and then.
      {"busy for 4 min 59 s", true, {}, {{1s, 299s, kBusy}}, 299s, Verdict::kWait, 1s},
      {"busy for 5 min", true, {}, {{1s, 300s, kBusy}}, 300s, Verdict::kBusy, 0s},
      {"busy for 5 min, the main loop turning",
       true,
       {100s, 200s, 299s},
       {{1s, 300s, kBusy}},
       300s,
       Verdict::kBusy,
       0s},
      {"a share that never answers, for 5 min", true, {}, {{1s, 300s, kWaitingOnAShare}}, 300s, Verdict::kBusy, 0s},
      {"busy, reading all along", true, {}, {{1s, 600s, kBusyReading}}, 600s, Verdict::kWait, 60s},
      {"busy, a read at 200 s",
       true,
       {},
       {{1s, 199s, kBusy}, {200s, 200s, kBusyReading}, {201s, 499s, kBusy}},
       499s,
       Verdict::kWait,
       1s},
      {"busy, a read at 200 s, 5 min after it",
       true,
       {},
       {{1s, 199s, kBusy}, {200s, 200s, kBusyReading}, {201s, 500s, kBusy}},
       500s,
       Verdict::kBusy,
       0s},
      // An office that waits for its user: idle, its loop turning.
      {"busy, then a dialog up for an hour",
       true,
       {3599s},
       {{1s, 200s, kBusy}, {201s, 3600s, kIdle}},
       3600s,
       Verdict::kWait,
       59s},
      {"a dialog up for an hour, the probes answered",
       true,
       {},
       {{1s, 3600s, kAnsweringProbes}},
       3600s,
       Verdict::kWait,
       60s},
      {"busy for 4 min 55 s, then a dialog up",
       true,
       {},
       {{1s, 295s, kBusy}, {296s, 300s, kAnsweringProbes}},
       300s,
       Verdict::kWait,
       1s},
      {"busy for 4 min, a dialog for 20 s, busy for 4 min",
       true,
       {},
       {{1s, 240s, kBusy}, {241s, 260s, kAnsweringProbes}, {261s, 500s, kBusy}},
       500s,
       Verdict::kWait,
       60s},
      // A load from a slow share, reading every 4 minutes for 12 minutes.
      {"a slow share, read from now and then",
       true,
       {},
       {{1s, 239s, kWaitingOnAShare},
        {240s, 240s, kShareRead},
        {241s, 479s, kWaitingOnAShare},
        {480s, 480s, kShareRead},
        {481s, 719s, kWaitingOnAShare},
        {720s, 720s, kShareRead}},
       720s,
       Verdict::kWait,
       60s},
      // A macro that loops for ever and neither reads nor writes.
      {"a loop that mostly sleeps, for 4 min 59 s", true, {}, {{1s, 299s, kSleepingLoop}}, 299s, Verdict::kWait, 1s},
      {"a loop that mostly sleeps, for 5 min", true, {}, {{1s, 300s, kSleepingLoop}}, 300s, Verdict::kBusy, 0s},
      {"a loop that sleeps 3 s between its steps, for 5 min",
       true,
       {},
       {{1s, 300s, kAStepOfALoop, 3s}},
       300s,
       Verdict::kWait,
       1s},
      {"a loop that sleeps 3 s between its steps, its next step after 5 min",
       true,
       {},
       {{1s, 301s, kAStepOfALoop, 3s}},
       301s,
       Verdict::kBusy,
       0s},
      // Where the desktop shows whether the office waits for its user.
      {"no dialog, nearly asleep, for 4 min 59 s", true, {}, {{1s, 299s, kNoDialog}}, 299s, Verdict::kWait, 1s},
      {"no dialog, nearly asleep, for 5 min", true, {}, {{1s, 300s, kNoDialog}}, 300s, Verdict::kBusy, 0s},
      {"no dialog, asleep, the main loop turning, for 5 min",
       true,
       {100s, 200s, 299s},
       {{1s, 300s, kNoDialog}},
       300s,
       Verdict::kBusy,
       0s},
      {"no dialog, nearly asleep, a read every 200 s",
       true,
       {},
       {{1s, 199s, kNoDialog},
        {200s, 200s, kNoDialogReading},
        {201s, 399s, kNoDialog},
        {400s, 400s, kNoDialogReading},
        {401s, 600s, kNoDialog}},
       600s,
       Verdict::kWait,
       60s},
      {"a dialog up for an hour", true, {3599s}, {{1s, 3600s, kDialogUp}}, 3600s, Verdict::kWait, 60s},
      {"a dialog up for an hour, the main thread spinning",
       true,
       {},
       {{1s, 3600s, Work{.mainThreadTime = 1s, .asksItsUser = true}}},
       3600s,
       Verdict::kWait,
       60s},
      {"asleep for 4 min, a dialog for 20 s, asleep for 4 min",
       true,
       {},
       {{1s, 240s, kNoDialog}, {241s, 260s, kDialogUp}, {261s, 500s, kNoDialog}},
       500s,
       Verdict::kWait,
       60s},
      {"a dialog answered, then asleep for 5 min",
       true,
       {},
       {{1s, 60s, kDialogUp}, {61s, 360s, kNoDialog}},
       360s,
       Verdict::kBusy,
       0s},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallWatch watch({.silence = 60s, .busyIsAlive = c.busyIsAlive, .ceiling = 5min}, t0);
    for (const Span& span : c.looks) {
      for (Clock::duration at = span.from; at <= span.to; at += 1s) {
        // The main loop's signs come between the looks.
        for (const Clock::duration sign : c.signs) {
          if (sign > at - 1s && sign <= at) watch.SignOfLife(t0 + sign);
        }
        const bool found = span.period == Clock::duration::zero() || (at - span.from) % span.period == 0s;
        watch.Worked(found ? span.work : kIdle, t0 + at);
      }
    }
    if (c.looks.empty()) {
      for (const Clock::duration at : c.signs) watch.SignOfLife(t0 + at);
    }
    EXPECT_EQ(watch.Judge(t0 + c.at), c.verdict);
    EXPECT_EQ(watch.Left(t0 + c.at), c.left);
  }
}

TEST(CallWatch, TheOfficeIsLookedAtForWorkOnceASecondWhereBusyCountsAsAlive) {
  const Clock::time_point t0{};
  CallWatch watch({}, t0);
  EXPECT_FALSE(watch.WorkLookDue(t0 + 999ms));
  EXPECT_TRUE(watch.WorkLookDue(t0 + 1s));
  watch.Worked(kIdle, t0 + 1s);
  EXPECT_FALSE(watch.WorkLookDue(t0 + 1500ms));
  EXPECT_FALSE(CallWatch({.busyIsAlive = false}, t0).WorkLookDue(t0 + 10s));
}

}  // namespace
}  // namespace spc::office
