// An office that dies under the launcher's connection.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
#include "support/utf.h"

namespace spc::libreoffice::testing {
namespace {

// The office goes away under the launcher's connection (it crashes, its user
// ends it): what the launcher asks next fails with a status, and neither a
// write to the dead connection (SIGPIPE) nor anything else ends the process.
TEST(OfficeDeath, AnOfficeEndedUnderTheConnectionGivesFailuresNotASignal) {
  XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  OwnHome own;
  const fs::path& home = own.home;
  const TempFolder& dir = own.dir;
  const std::string saved_display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  SetEnv("DISPLAY", x.display());
  SetEnv("SPC_MACRO_LOG", (dir.path() / "macros.log").string());

  Options options;
  options.pipeName = "spc_test_death_" + std::to_string(::getpid());
  // Kept to the end: a launcher's run ends the office it started when that
  // holds no document.
  const std::unique_ptr<SpreadsheetAutomation> starter = MakeAutomation(options);
  ASSERT_TRUE(starter->CreateApplication().ok()) << "the office did not start";
  // From here on no office may be started again: only the dead one is there.
  options.soffice = (dir.path() / "missing" / "soffice").string();
  // Reached on its pipe. Under load, an office in its first start may not
  // answer a second connection at once (where the launcher would start
  // soffice, which hands over and is waited for): asked again until then.
  std::unique_ptr<SpreadsheetAutomation> automation;
  Expected<std::unique_ptr<Application>> app = Status(code::kClassNotRegistered);
  for (const auto until = Clock::now() + 30s; !app.ok() && Clock::now() < until;) {
    automation = MakeAutomation(options);
    app = automation->CreateApplication();
    if (!app.ok()) std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(app.ok()) << "the office did not answer a second connection";
  Expected<std::unique_ptr<Workbooks>> workbooks = (*app)->GetWorkbooks();
  ASSERT_TRUE(workbooks.ok());
  OpenOptions open_options;
  open_options.fill(Variant::Omitted());
  const fs::path first = dir.path() / "first.xls";
  fs::copy_file(Fixture("unprotected.xls"), first);
  ASSERT_TRUE((*workbooks)->Open(FromUtf8(first.string()), open_options, kLocaleEnglishUS).ok());

  // Whether a call writes before the bridge has seen the connection close is
  // a race; what the write then meets is not: a connection whose peer is
  // gone answers EPIPE, and this process lives on.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ::close(ends[1]);
  EXPECT_EQ(::write(ends[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[0]);

  KillProcessesWithHome(home);
  ASSERT_EQ(ProcessesWithHome(home), std::vector<pid_t>{});

  // At once, on the connection whose other end is gone.
  const fs::path second = dir.path() / "second.xls";
  fs::copy_file(Fixture("unprotected.xls"), second);
  EXPECT_FALSE((*workbooks)->Open(FromUtf8(second.string()), open_options, kLocaleEnglishUS).ok());
  EXPECT_FALSE((*app)->GetWorkbooks().ok());
  // Showing the workbooks opened before reaches the dead office too: whatever
  // it returns, the process goes on.
  (void)(*app)->PutVisible(kLocaleEnglishUS, kVariantTrue);
  // The launcher then finds no office and says so.
  LauncherRun run(second, *automation);
  EXPECT_EQ(run.Run(), Outcome::kSpreadsheetNotStarted);
  EXPECT_TRUE(run.Shown(kNotStartedMessage));

  SetEnv("DISPLAY", saved_display);
}

}  // namespace
}  // namespace spc::libreoffice::testing
