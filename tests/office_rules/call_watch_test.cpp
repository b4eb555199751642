// How long a call into the office is waited for, on a made-up clock: signs of
// life from its main loop, work seen while it is busy, and silence.
#include "platform/office_rules/call_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;

struct Case {
  const char* what;
  bool busyIsAlive;
  std::vector<Clock::duration> signs;  // the main loop ran a probe
  std::vector<Clock::duration> work;   // a look for work found some
  Clock::duration at;
  Clock::duration left;
};

TEST(CallWatch, ACallIsGivenUpAfterTheSilenceBoundWithoutASignOfLife) {
  const std::vector<Case> cases = {
      {"fresh", true, {}, {}, 0s, 60s},
      {"silent from the start", true, {}, {}, 60s, 0s},
      {"the main loop answered at 50 s", true, {50s}, {}, 100s, 10s},
      {"signs out of order", true, {50s, 20s}, {}, 100s, 10s},
      {"busy at 30 s and 80 s", true, {}, {30s, 80s}, 130s, 10s},
      {"busy, where that is not alive", false, {}, {30s, 80s}, 60s, 0s},
      {"busy, where that is not alive, the loop answering", false, {40s}, {80s}, 90s, 10s},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallWatch watch({.silence = 60s, .busyIsAlive = c.busyIsAlive}, t0);
    for (const Clock::duration at : c.signs) watch.SignOfLife(t0 + at);
    for (const Clock::duration at : c.work) watch.Worked(true, t0 + at);
    EXPECT_EQ(watch.Left(t0 + c.at), c.left);
    EXPECT_EQ(watch.Silent(t0 + c.at), c.left == 0s);
  }
}

TEST(CallWatch, TheOfficeIsLookedAtForWorkOnceASecondWhereBusyCountsAsAlive) {
  const Clock::time_point t0{};
  CallWatch watch({}, t0);
  EXPECT_FALSE(watch.WorkLookDue(t0 + 999ms));
  EXPECT_TRUE(watch.WorkLookDue(t0 + 1s));
  watch.Worked(false, t0 + 1s);
  EXPECT_FALSE(watch.WorkLookDue(t0 + 1500ms));
  EXPECT_EQ(watch.Left(t0 + 1500ms), 58500ms) << "a look that found no work is no sign of life";
  EXPECT_FALSE(CallWatch({.busyIsAlive = false}, t0).WorkLookDue(t0 + 10s));
}

}  // namespace
}  // namespace spc::office
