// Diagnostics: one line on standard error per failed call with
// SPC_LAUNCHER_DEBUG=1, nothing otherwise.
#include "support/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace spc
