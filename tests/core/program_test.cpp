// The program as every desktop runs it: the window made before Load, the
// wait cursor from the choice of a workbook until a message box or the end,
// and no window left once the run is over.
#include "launcher/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/recording_platform.h"
#include "launcher/form3.h"

namespace spc::testing {
namespace {

struct ProgramRun {
  Recorder recorder;
  RecordingWindow window;
  RecordingSystem system;
  RecordingDialog openDialog;
  RecordingSpreadsheet spreadsheet{recorder};
  int Start() { return RunProgram({window, system, openDialog, spreadsheet}); }
};

TEST(Program, AChoiceShowsTheWaitCursorUntilTheMessageBoxAndNoWindowIsLeft) {
  ProgramRun run;
  run.openDialog.choice = u"/tmp/absent.xls";
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kFileAbsent));
  EXPECT_EQ(run.window.creations, 1);
  EXPECT_EQ(run.window.cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(run.window.busyUnderBoxes, (std::vector<bool>{false}));
  EXPECT_FALSE(run.window.exists());
}

TEST(Program, ACancelNeverShowsTheWaitCursor) {
  ProgramRun run;
  run.openDialog.choice = u"";
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_TRUE(run.window.cursor.empty());
  EXPECT_FALSE(run.window.exists());
}

// Load's own unload failed: the run still ends without its window.
TEST(Program, TheWindowIsGoneAtTheEndEvenWhenLoadCouldNotUnloadIt) {
  ProgramRun run;
  run.openDialog.choice = u"";
  run.window.failDestroys = 1;
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_FALSE(run.window.exists());
}

}  // namespace
}  // namespace spc::testing
