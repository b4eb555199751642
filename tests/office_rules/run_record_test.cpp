// What becomes of the office when the run ends.
#include "platform/office_rules/run_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

TEST(OfficeAtEnd, OnlyAnOfficeTheRunStartedForNothingIsEnded) {
  struct Case {
    const char* what;
    EndFacts facts;
    bool loadUnderWay;
    bool openedWorkbook;
    AtEnd atEnd;
  };
  const std::vector<Case> cases = {
      {"an office that ran before",
       {.startedIt = false, .stillRuns = true, .connected = true},
       false,
       false,
       AtEnd::kLeave},
      {"started, gone by itself",
       {.startedIt = true, .stillRuns = false, .connected = false},
       false,
       false,
       AtEnd::kLeave},
      {"started, holds the user's workbook",
       {.startedIt = true, .stillRuns = true, .connected = true},
       false,
       true,
       AtEnd::kLeave},
      {"started, loading the user's workbook",
       {.startedIt = true, .stillRuns = true, .connected = true},
       true,
       false,
       AtEnd::kLeave},
      {"started, a load given up halfway",
       {.startedIt = true, .stillRuns = true, .connected = false},
       true,
       false,
       AtEnd::kLeave},
      {"started, answering, nothing of the run's",
       {.startedIt = true, .stillRuns = true, .connected = true},
       false,
       false,
       AtEnd::kAskWhatItHolds},
      {"started, never answered or given up",
       {.startedIt = true, .stillRuns = true, .connected = false},
       false,
       false,
       AtEnd::kForce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord record;
    record.loadUnderWay = c.loadUnderWay;
    record.openedWorkbook = c.openedWorkbook;
    EXPECT_EQ(OfficeAtEnd(c.facts, record), c.atEnd);
  }
  // The user opened a document in it meanwhile (or it did not say).
  EXPECT_EQ(OfficeAtEndHolding(true), AtEnd::kLeave);
  EXPECT_EQ(OfficeAtEndHolding(false), AtEnd::kTerminate);
}

}  // namespace
}  // namespace spc::office
