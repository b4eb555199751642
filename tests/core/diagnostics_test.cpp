// Diagnostics: one line on standard error per failed call with
// SPC_LAUNCHER_DEBUG=1, nothing otherwise.
#include "support/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/recording_platform.h"
#include "launcher/reporting_platform.h"

namespace spc {
namespace {

std::string Reported(const char* debug) {
  if (debug != nullptr) {
    ::setenv("SPC_LAUNCHER_DEBUG", debug, 1);
  } else {
    ::unsetenv("SPC_LAUNCHER_DEBUG");
  }
  ::testing::internal::CaptureStderr();
  const Status status = ReportFailure("Workbooks.Open", Status(code::kFail), "the office loaded nothing");
  const std::string written = ::testing::internal::GetCapturedStderr();
  ::unsetenv("SPC_LAUNCHER_DEBUG");
  EXPECT_EQ(status, Status(code::kFail)) << "the status is handed back unchanged";
  return written;
}

TEST(DiagnosticsTest, AFailedCallIsOneLineOnlyWhenAskedFor) {
  EXPECT_EQ(Reported("1"), "spc-launcher: Workbooks.Open failed: 0x80004005: the office loaded nothing\n");
  EXPECT_EQ(Reported(nullptr), "");
  EXPECT_EQ(Reported("0"), "");
}

// Form3 on a toolkit and dialog seen through the reporting wrappers: each
// failed call is one line naming the member (and the control or dispatch id),
// and the run goes on as without them.
TEST(DiagnosticsTest, TheLaunchersPlatformCallsAreReportedWhenTheyFail) {
  testing::RecordingPlatform p;
  ReportingToolkit toolkit(p.toolkit);
  ReportingOpenDialog dialog(p.dialog);
  Platform platform{toolkit, dialog, p.spreadsheet, p.global};
  Form3 form(platform);
  p.dialog.choice = u"";
  p.recorder.FailOn("Set Form3.Width", 1);
  p.recorder.FailOn("Dialog.Put 3", 1);

  ::setenv("SPC_LAUNCHER_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  form.Load();
  const std::string written = ::testing::internal::GetCapturedStderr();
  ::unsetenv("SPC_LAUNCHER_DEBUG");

  EXPECT_EQ(written,
            "spc-launcher: Toolkit.Set failed: 0x80004005: Form3\n"
            "spc-launcher: OpenDialog.PutProperty failed: 0x80004005: 3\n");
  EXPECT_EQ(form.outcome(), Outcome::kNoFileChosen);
}

}  // namespace
}  // namespace spc
