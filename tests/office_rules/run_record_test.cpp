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
  constexpr EndFacts kAnswering{.startedIt = true, .stillRuns = true, .connected = true, .answered = true};
  constexpr EndFacts kGivenUp{.startedIt = true, .stillRuns = true, .connected = false, .answered = true};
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
      {"started, its connection given up (a call left on a signal, or in silence)", kGivenUp, false, false,
       AtEnd::kAskAfresh},
      {"started, never answered", kNeverAnswered, false, false, AtEnd::kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord record;
    record.loadUnderWay = c.loadUnderWay;
    record.openedWorkbook = c.openedWorkbook;
    EXPECT_EQ(OfficeAtEnd(c.facts, record), c.atEnd);
  }
}

TEST(OfficeAtEnd, AnOfficeThatCannotSayWhatItHoldsIsEndedOnlyWhenItShowsNoWindow) {
  struct Case {
    const char* what;
    Holding holding;
    std::optional<bool> showsWindow;
    AtEnd atEnd;
  };
  const std::vector<Case> cases = {
      {"nothing", Holding::kNothing, true, AtEnd::kTerminate},
      {"documents of the user's (opened from a file manager meanwhile)", Holding::kDocuments, false, AtEnd::kLeave},
      {"no answer, no window", Holding::kUnknown, false, AtEnd::kEnd},
      {"no answer, a window (a document of the user's, perhaps)", Holding::kUnknown, true, AtEnd::kLeave},
      {"no answer, a desktop that cannot tell", Holding::kUnknown, std::nullopt, AtEnd::kLeave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OfficeAtEndHolding(c.holding, c.showsWindow), c.atEnd);
  }
}

}  // namespace
}  // namespace spc::office
