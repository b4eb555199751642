// What the launcher leaves running: the office it started for nothing ends,
// the user's own office stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/form3.h"
#include "office_harness.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/office_host/office_pipe.h"
#include "platform/office_host/office_process.h"

namespace spc::libreoffice::testing {
namespace {

// An office the launcher started for itself ends with the launcher when it
// holds no document: after an absent file, after a workbook that failed to
// open. The user's own office, with a document in it, is never touched.
TEST(OfficeLeftBehind, TheOfficeStartedForNothingEndsAndTheUsersOwnStays) {
  // The X server first: it is no process of the test's home, and it outlives
  // the offices that the home's clean-up ends.
  XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  OwnHome own;
  const std::string saved_display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  SetEnv("DISPLAY", x.display());
  SetEnv("SPC_MACRO_LOG", (own.dir.path() / "macros.log").string());
  const fs::path books = own.dir.path() / "books";
  fs::create_directories(books);
  fs::copy_file(Fixture("other-password.xls"), books / "other-password.xls");
  fs::copy_file(Fixture("unprotected.xls"), books / "user.xls");
  fs::copy_file(Fixture("unprotected.xls"), books / "mine.xls");
  // The offices' temporary files go to a folder of the test's, where what
  // an office leaves is seen.
  const fs::path temporary = own.dir.path() / "tmp";
  fs::create_directories(temporary);
  const std::string saved_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  SetEnv("TMPDIR", temporary.string());
  auto officeTemporaryFolders = [&] {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("lu", 0) == 0) left.push_back(name);
    }
    return left;
  };

  Options options;
  options.pipeName = "spc_test_left_" + std::to_string(::getpid());
  struct Case {
    const char* what;
    fs::path choice;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"an absent file", books / "absent.xls", Outcome::kFileAbsent},
      {"a workbook that fails to open", books / "other-password.xls", Outcome::kWorkbookNotOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      LauncherRun run(c.choice, *automation);
      EXPECT_EQ(run.Run(), c.outcome);
      // The office did start: the alerts went off through it.
      EXPECT_FALSE(ProcessesWithHome(own.home).empty());
    }
    EXPECT_EQ(ProcessesWithHome(own.home), std::vector<pid_t>{}) << "an office was left behind";
    EXPECT_EQ(CheckPipe(options.pipeName), PipeState::kAbsent) << "its pipe was left behind";
    EXPECT_EQ(officeTemporaryFolders(), std::vector<std::string>{}) << "its temporary files were left behind";
  }
  {
    // The user cancels while the office started ahead of the choice is still
    // coming up: it is ended unasked.
    SCOPED_TRACE("a cancel while the office starts");
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      automation->Prepare();
      const auto until = Clock::now() + 60s;
      while (officeTemporaryFolders().empty() && Clock::now() < until) std::this_thread::sleep_for(20ms);
      ASSERT_FALSE(officeTemporaryFolders().empty()) << "the office made no temporary folder";
    }
    EXPECT_EQ(ProcessesWithHome(own.home), std::vector<pid_t>{}) << "an office was left behind";
    EXPECT_EQ(officeTemporaryFolders(), std::vector<std::string>{}) << "its temporary files were left behind";
  }

  {
    // While the dialog is up, the user opens a workbook of theirs in the
    // office the launcher started (from a file manager) and takes its window
    // out of sight (iconified, or on another workspace); then chooses a
    // workbook that fails to open. The office holds the user's workbook: it
    // stays, with it.
    SCOPED_TRACE("the user's workbook, out of sight, in the office the launcher started");
    Options started = options;
    started.pipeName = "spc_test_hidden_" + std::to_string(::getpid());
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(started);
      LauncherRun run(books / "other-password.xls", *automation);
      bool hidden = false;
      run.openDialog.onShow = [&] {
        automation->Prepare();
        OfficeProbe users(started, 120s);
        ASSERT_TRUE(users.connected()) << "the office the launcher started did not come up";
        hidden = users.HideWindow(users.Load(books / "mine.xls"));
      };
      EXPECT_EQ(run.Run(), Outcome::kWorkbookNotOpened);
      EXPECT_TRUE(hidden) << "the user's workbook was not loaded, or its window not hidden";
    }
    EXPECT_FALSE(ProcessesWithHome(own.home).empty()) << "the office holding the user's workbook was ended";
    {
      OfficeProbe look(started, kProbePatience);
      EXPECT_TRUE(IsOpen(look, books / "mine.xls")) << "the user's workbook was closed";
    }
    KillProcessesWithHome(own.home);
    ::unlink(PipeSocketPath(started.pipeName).c_str());
  }

  // The user's office, with a workbook open, on a pipe of its own: the
  // launcher's soffice hands over to it.
  Options user;
  user.pipeName = "spc_test_user_" + std::to_string(::getpid());
  ASSERT_GT(StartOfficeWithLog(OfficeArguments(user.pipeName), own.dir.path() / "office.log"), 0);
  OfficeProbe probe(user, 120s);
  ASSERT_TRUE(probe.connected()) << "the user's office did not come up";
  ASSERT_TRUE(probe.Load(books / "user.xls").is());
  const std::vector<pid_t> users_office = ProcessesWithHome(own.home);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("with the user's office: ") + c.what);
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      LauncherRun run(c.choice, *automation);
      EXPECT_EQ(run.Run(), c.outcome);
    }
    EXPECT_EQ(ProcessesWithHome(own.home), users_office);
    OfficeProbe look(user, kProbePatience);
    EXPECT_TRUE(IsOpen(look, books / "user.xls")) << "the user's workbook was closed";
  }
  // The user's office keeps its own.
  EXPECT_FALSE(officeTemporaryFolders().empty());
  SetEnv("DISPLAY", saved_display);
  if (saved_tmpdir.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    SetEnv("TMPDIR", saved_tmpdir);
  }
}

}  // namespace
}  // namespace spc::libreoffice::testing
