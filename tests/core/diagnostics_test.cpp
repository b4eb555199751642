// Diagnostics: with SPC_LAUNCHER_DEBUG=1, one line on standard error for
// each statement that fails, naming the call that failed and what the
// platform said; nothing otherwise.
#include "support/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/recording_platform.h"
#include "launcher/program.h"
#include "launcher/window_model.h"
#include "support/resume.h"

namespace spc {
namespace {

// Runs `statements` with diagnostics as `debug` says and returns what they
// wrote.
template <class F>
std::string Written(const char* debug, F&& statements) {
  if (debug != nullptr) {
    ::setenv("SPC_LAUNCHER_DEBUG", debug, 1);
  } else {
    ::unsetenv("SPC_LAUNCHER_DEBUG");
  }
  ::testing::internal::CaptureStderr();
  statements();
  const std::string written = ::testing::internal::GetCapturedStderr();
  ::unsetenv("SPC_LAUNCHER_DEBUG");
  return written;
}

TEST(DiagnosticsTest, AFailedStatementIsOneLineOnlyWhenAskedFor) {
  auto statements = [] {
    EXPECT_FALSE(Statement([] { return Status(code::kFail, "Workbooks.Open", "the office loaded nothing"); }));
    EXPECT_TRUE(Statement([]() -> Status { return kOk; }));
    EXPECT_FALSE(Statement([] { return Status(code::kBadFileName); }));
    // A failing branch test takes the branch for true, and says why.
    EXPECT_TRUE(BranchTest([]() -> Expected<bool> { return Status(code::kTypeMismatch, "FileName"); }));
  };
  EXPECT_EQ(Written("1", statements),
            "spc-launcher: Workbooks.Open failed: 0x80004005: the office loaded nothing\n"
            "spc-launcher: a call failed: 0x800A0034\n"
            "spc-launcher: FileName failed: 0x80020005\n");
  EXPECT_EQ(Written(nullptr, statements), "");
  EXPECT_EQ(Written("0", statements), "");
}

// A native window whose calls fail with the platform's own message.
class FailingWindow final : public NativeWindow {
 public:
  bool made = true;
  Expected<ScreenMetrics> PrimaryScreen() override { return ScreenMetrics{1024, 768, 96, 96}; }
  Status Create(const Form3Definition&, const PixelLayout&) override { return kOk; }
  bool exists() const override { return made; }
  Status Destroy() override { return kOk; }
  Expected<PixelRect> Rect(ControlId) override { return Status(code::kFail, "", "Invalid window handle."); }
  Status SetRect(ControlId, const PixelRect&) override { return kOk; }
  Status SetVisible(ControlId, bool) override { return kOk; }
  Expected<std::u16string> Text(ControlId) override { return std::u16string(); }
  Status SetText(ControlId, const std::u16string&) override { return kOk; }
  Expected<int> WrappedTextHeight(ControlId, int) override { return 1; }
  Expected<std::int32_t> MessageBox(const std::u16string&, std::int32_t, const std::u16string&) override { return 1; }
  void SetBusy(bool) override {}
};

class NoSystem final : public NativeSystem {
 public:
  Expected<std::u16string> DirectorySearch(const std::u16string&, std::int32_t) override {
    return Status(static_cast<std::int32_t>(0x80070005), "", "Permission denied");
  }
  Expected<int> CompareText(const std::u16string&, const std::u16string&) override { return 0; }
};

// The window model names each failure after the call and the control it was
// made on, and keeps the platform's message.
TEST(DiagnosticsTest, TheWindowModelNamesTheCallAndKeepsThePlatformsMessage) {
  FailingWindow window;
  NoSystem system;
  WindowModel model(window, system);
  const std::string written = Written("1", [&] {
    Statement([&] { return model.Set(ControlId::kPicture2, Dimension::kWidth, 1500); });
    Statement([&] { return model.DirectorySearch(u"/root/x.xls", kNormalFiles).status(); });
    Statement([&] { return model.MessageBox(u"texte", 7, u"telvo").status(); });
    window.made = false;
    Statement([&] { return model.Caption(ControlId::kLabel1).status(); });
  });
  EXPECT_EQ(written,
            "spc-launcher: Picture2.Width set failed: 0x80004005: Invalid window handle.\n"
            "spc-launcher: Dir failed: 0x80070005: Permission denied\n"
            "spc-launcher: MsgBox failed: 0x80070057: buttons 7\n"
            "spc-launcher: Label1.Caption failed: 0x80004003: the window is not loaded\n");
}

// An Open dialog that cannot show, with the platform's own word on it.
class FailingDialog final : public NativeOpenDialog {
 public:
  Expected<std::optional<OpenDialogChoice>> Show(const OpenDialogSettings&) override {
    return Status(code::kFail, "", "no display");
  }
};

// The whole program: a failure of the Open dialog is named after its member.
TEST(DiagnosticsTest, TheProgramNamesTheDialogsMembers) {
  testing::Recorder recorder;
  testing::RecordingWindow window;
  testing::RecordingSystem system;
  FailingDialog dialog;
  testing::RecordingSpreadsheet spreadsheet{recorder};
  int status = -1;
  const std::string written = Written("1", [&] { status = RunProgram({window, system, dialog, spreadsheet}); });
  EXPECT_EQ(written, "spc-launcher: CommonDialog1.call 30 failed: 0x80004005: no display\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace spc
