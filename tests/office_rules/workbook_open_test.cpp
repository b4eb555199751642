// What the open of the chosen workbook does, given what the office holds.
#include "platform/office_rules/workbook_open.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

// PlanOpen maps what the office already holds to three flags. A workbook not open is loaded, shown
// for the first time and gets its open event run. One left hidden skips only the load, and one
// already shown gets none of the three.
TEST(PlanOpen, AWorkbookIsLoadedAndItsOpenEventRunOnlyOnce) {
  struct Case {
    const char* what;
    Found found;
    bool load;
    bool firstShow;
    bool openEvent;
  };
  const std::vector<Case> cases = {
      {"not open: loaded, shown with its macros, its open event run", Found::kNotOpen, true, true, true},
      {"loaded ahead, or left hidden by a run that gave up: shown and its open event run, not loaded again",
       Found::kLeftHidden, false, true, true},
      {"open and shown already (the user's, or an earlier run's): only brought forward", Found::kOpen, false, false,
       false},
  };
  for (const Case& c : cases) {
    const OpenPlan plan = PlanOpen(c.found);
    EXPECT_EQ(plan.load, c.load) << c.what;
    EXPECT_EQ(plan.firstShow, c.firstShow) << c.what;
    EXPECT_EQ(plan.openEvent, c.openEvent) << c.what;
  }
}

}  // namespace
}  // namespace spc::office
