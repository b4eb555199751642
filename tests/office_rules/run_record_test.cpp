// What becomes of the office when the run ends.
#include "platform/office_rules/run_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

// Runs a table of end-of-run facts and run records through OfficeAtEnd. Each row sets only the two
// record flags, so every other record field keeps its default. The rows show that an office the
// run did not start is left, and so is one that is no longer running. Any work of the run's, such
// as a workbook it opened or one still loading, also leaves the office running.
TEST(OfficeAtEnd, OnlyAnOfficeTheRunStartedForNothingIsEnded) {
  struct Case {
    const char* what;
    EndFacts facts;
    bool loadUnderWay;
    bool openedWorkbook;
    AtEnd atEnd;
  };
  constexpr EndFacts kAnswering{.startedIt = true, .stillRuns = true, .connected = true, .answered = true};
  constexpr EndFacts kGivenUp{.startedIt = true, .stillRuns = true, .connected = false, .answered = true};
  const EndFacts kLeftOnASignal{.startedIt = true,
                                .stillRuns = true,
                                .connected = false,
                                .answered = true,
                                .silentWhenGivenUp = std::chrono::milliseconds(200)};
  // The same facts with a longer silence. A 200 ms silence before the connection was given up
  // still asks the office afresh, but a silence of a second leaves it.
  EndFacts silentForASecond = kLeftOnASignal;
  silentForASecond.silentWhenGivenUp = std::chrono::seconds(1);
  constexpr EndFacts kNeverAnswered{.startedIt = true, .stillRuns = true, .connected = false, .answered = false};
  const std::vector<Case> cases = {
      {"an office that ran before",
       {.stillRuns = true, .connected = true, .answered = true},
       false,
       false,
       AtEnd::kLeave},
      {"started, gone by itself", {.startedIt = true, .answered = true}, false, false, AtEnd::kLeave},
      {"started, holds the user's workbook", kAnswering, false, true, AtEnd::kLeave},
      {"started, loading the user's workbook", kAnswering, true, false, AtEnd::kLeave},
      {"started, a load given up halfway", kGivenUp, true, false, AtEnd::kLeave},
      {"started, answering, nothing of the run's", kAnswering, false, false, AtEnd::kAskWhatItHolds},
      {"started, its connection given up while it answered (a call left on a signal)", kLeftOnASignal, false, false,
       AtEnd::kAskAfresh},
      {"started, its connection given up in silence (frozen, or busy): it cannot say what it holds", kGivenUp, false,
       false, AtEnd::kLeave},
      {"started, its connection given up after a second without a sign of life", silentForASecond, false, false,
       AtEnd::kLeave},
      {"started, never answered", kNeverAnswered, false, false, AtEnd::kEnd},
  };
  for (const Case& c : cases) {
    // Labels any failure with the row's description, since every row runs inside the one test.
    SCOPED_TRACE(c.what);
    RunRecord record;
    record.loadUnderWay = c.loadUnderWay;
    record.openedWorkbook = c.openedWorkbook;
    EXPECT_EQ(OfficeAtEnd(c.facts, record), c.atEnd);
  }
}

// Once the office has been asked what it holds, only an office holding nothing is terminated.
// Documents of the user's, or no answer at all, both leave it running.
TEST(OfficeAtEnd, AnOfficeThatCannotSayWhatItHoldsIsLeft) {
  struct Case {
    const char* what;
    Holding holding;
    AtEnd atEnd;
  };
  const std::vector<Case> cases = {
      {"nothing", Holding::kNothing, AtEnd::kTerminate},
      {"documents of the user's (opened from a file manager meanwhile, iconified, still loading)", Holding::kDocuments,
       AtEnd::kLeave},
      // It shows no window that the desktop sees: its user's document may
      // still be iconified, on another workspace, or loading.
      {"no answer", Holding::kUnknown, AtEnd::kLeave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OfficeAtEndHolding(c.holding), c.atEnd);
  }
}

}  // namespace
}  // namespace spc::office
