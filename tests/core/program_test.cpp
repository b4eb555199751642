// The program as every desktop runs it: the window made before Load, the
// wait cursor from the choice of a workbook until a message box or the end,
// and no window left once the run is over.
#include "platform/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/recording_platform.h"
#include "launcher/form3.h"

namespace spc::testing {
namespace {

// A native window in memory that remembers what the cursor did.
class MemoryWindow final : public NativeWindow {
 public:
  std::vector<bool> cursor;          // each SetBusy, in order
  std::vector<bool> busyUnderBoxes;  // whether the wait cursor was on as each box showed
  int failDestroys = 0;              // how many Destroy calls fail first
  int creations = 0;

  Expected<ScreenMetrics> PrimaryScreen() override { return ScreenMetrics{1024, 768, 96, 96}; }
  Status Create(const Form3Definition&, const PixelLayout& layout) override {
    rects_ = layout;
    made_ = true;
    ++creations;
    return kOk;
  }
  bool exists() const override { return made_; }
  Status Destroy() override {
    if (failDestroys > 0) {
      --failDestroys;
      return Status(code::kFail);
    }
    made_ = false;
    return kOk;
  }
  Expected<PixelRect> Rect(ControlId control) override { return rects_[Index(control)]; }
  Status SetRect(ControlId control, const PixelRect& rect) override {
    rects_[Index(control)] = rect;
    return kOk;
  }
  Status SetVisible(ControlId, bool) override { return kOk; }
  Expected<std::u16string> Text(ControlId control) override { return texts_[Index(control)]; }
  Status SetText(ControlId control, const std::u16string& text) override {
    texts_[Index(control)] = text;
    return kOk;
  }
  Expected<int> WrappedTextHeight(ControlId, int) override { return 16; }
  Expected<std::int32_t> MessageBox(const std::u16string&, std::int32_t, const std::u16string&) override {
    busyUnderBoxes.push_back(!cursor.empty() && cursor.back());
    return 1;
  }
  void SetBusy(bool busy) override { cursor.push_back(busy); }

 private:
  bool made_ = false;
  PixelLayout rects_{};
  std::array<std::u16string, kControlCount> texts_{};
};

class NothingFound final : public NativeSystem {
 public:
  Expected<std::u16string> DirectorySearch(const std::u16string&, std::int32_t) override { return std::u16string(); }
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override {
    return left.compare(right);
  }
};

struct ProgramRun {
  Recorder recorder;
  MemoryWindow window;
  NothingFound system;
  RecordingOpenDialog dialog{recorder};
  RecordingSpreadsheet spreadsheet{recorder};
  int Start() { return RunProgram({window, system, dialog, spreadsheet}); }
};

TEST(Program, AChoiceShowsTheWaitCursorUntilTheMessageBoxAndNoWindowIsLeft) {
  ProgramRun run;
  run.dialog.choice = u"/tmp/absent.xls";
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kFileAbsent));
  EXPECT_EQ(run.window.creations, 1);
  EXPECT_EQ(run.window.cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(run.window.busyUnderBoxes, (std::vector<bool>{false}));
  EXPECT_FALSE(run.window.exists());
}

TEST(Program, ACancelNeverShowsTheWaitCursor) {
  ProgramRun run;
  run.dialog.choice = u"";
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_TRUE(run.window.cursor.empty());
  EXPECT_FALSE(run.window.exists());
}

// Load's own unload failed: the run still ends without its window.
TEST(Program, TheWindowIsGoneAtTheEndEvenWhenLoadCouldNotUnloadIt) {
  ProgramRun run;
  run.dialog.choice = u"";
  run.window.failDestroys = 1;
  EXPECT_EQ(run.Start(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_FALSE(run.window.exists());
}

}  // namespace
}  // namespace spc::testing
