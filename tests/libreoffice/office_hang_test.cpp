// An office that stops answering, one that waits for its user, and
// workbooks on a network share that stalls: what the launcher waits for and
// what it gives up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/form3.h"
#include "office_harness.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/office_host/office_pipe.h"
#include "platform/posix/share_probe.h"
#include "workbook_password.h"

namespace spc::libreoffice::testing {
namespace {

// A run with a stuck office: given up for its silence after `callTimeout`,
// or on an end request, and over within `endsWithin`; or one whose user
// cancels the dialog (`cancelled`), which ends within the bounds of the
// run's end.
struct StuckCase {
  const char* what;
  std::chrono::milliseconds callTimeout;
  bool endRequested;
  std::chrono::seconds endsWithin;
  bool cancelled = false;
};

// The options of such a run, on a pipe of the test's own, with the end
// request read from `end`.
Options StuckOptions(const char* pipePrefix, const StuckCase& c, int end) {
  Options options;
  options.pipeName = pipePrefix + std::to_string(::getpid());
  options.callTimeout = c.callTimeout;
  options.questions = std::make_shared<DesktopWithoutOfficeWindows>();
  options.end = posix::EndRequest(end);
  return options;
}

// The office the run started stops answering (stopped with SIGSTOP: what a
// deadlocked office looks like from outside) at a step of the hand-over:
// once the application is created, or once the workbook has opened, in the
// run of its macros (where the launcher also looks for a Basic IDE that a
// macro's error opened). The step gives up when the office has shown no sign
// of life for the call's bound, or at once when the launcher is asked to
// end. Before the open, the user is told that the workbook could not be
// opened; in the macros' run, the workbook is the office's, its Auto_Open
// not run, and the window unloads as after any failure of the macros. The
// office, which cannot say what it holds, is left as it is.
TEST(OfficeHang, AnOfficeThatStopsAnsweringInTheHandOverIsGivenUp) {
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const fs::path book = own.dir.path() / "book.xls";
  fs::copy_file(Fixture("protected.xls"), book);

  // The office stopped, once.
  struct Stopper {
    explicit Stopper(fs::path home) : home(std::move(home)) {}
    void Stop() {
      for (const pid_t pid : ProcessesWithHome(home)) ::kill(pid, SIGSTOP);
      stoppedAt = Clock::now();
      stopped = true;
    }
    fs::path home;
    Clock::time_point stoppedAt;
    std::atomic<bool> stopped{false};
  };
  // The spreadsheet as the launcher sees it, with the office stopped right
  // after the application's creation, or once the active workbook is read,
  // before the run of its macros.
  struct StoppingGlobal : SpreadsheetGlobal {
    StoppingGlobal(std::unique_ptr<SpreadsheetGlobal> inner, Stopper& stopper)
        : inner(std::move(inner)), stopper(stopper) {}
    Expected<std::unique_ptr<Application>> GetApplication() override { return inner->GetApplication(); }
    Expected<std::unique_ptr<Workbook>> GetActiveWorkbook() override {
      Expected<std::unique_ptr<Workbook>> active = inner->GetActiveWorkbook();
      stopper.Stop();
      return active;
    }
    std::unique_ptr<SpreadsheetGlobal> inner;
    Stopper& stopper;
  };
  struct Stopping : SpreadsheetAutomation {
    Stopping(SpreadsheetAutomation& inner, bool inMacros, Stopper& stopper)
        : inner(inner), inMacros(inMacros), stopper(stopper) {}
    Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override {
      SPC_TRY_ASSIGN(std::unique_ptr<SpreadsheetGlobal> global, inner.CreateGlobal());
      if (!inMacros) return global;
      return std::unique_ptr<SpreadsheetGlobal>(std::make_unique<StoppingGlobal>(std::move(global), stopper));
    }
    Expected<std::unique_ptr<Application>> CreateApplication() override {
      Expected<std::unique_ptr<Application>> app = inner.CreateApplication();
      if (!inMacros) stopper.Stop();
      return app;
    }
    SpreadsheetAutomation& inner;
    bool inMacros;
    Stopper& stopper;
  };

  const std::vector<StuckCase> cases = {
      {"no sign of life for the call's bound", 3s, false, 20s},
      {"an end requested while the office is stuck", 600s, true, 10s},
  };
  for (const bool inMacros : {false, true}) {
    SCOPED_TRACE(inMacros ? "stopped in the run of the macros" : "stopped once the application is created");
    for (const StuckCase& c : cases) {
      SCOPED_TRACE(c.what);
      (void)::remove(desktop.log.c_str());
      // The end request of this run alone: once made, it stays.
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      const Options options = StuckOptions("spc_test_hang_", c, ends[0]);
      {
        const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
        Stopper stopper(own.home);
        Stopping stopping(*automation, inMacros, stopper);
        std::atomic<bool> over{false};
        std::thread requester;
        if (c.endRequested) {
          requester = std::thread([&] {
            while (!stopper.stopped && !over) std::this_thread::sleep_for(20ms);
            if (over) return;
            std::this_thread::sleep_for(2s);
            EXPECT_EQ(::write(ends[1], "x", 1), 1);
          });
        }
        LauncherRun run(book, stopping);
        EXPECT_EQ(run.Run(), inMacros ? Outcome::kHandedOver : Outcome::kWorkbookNotOpened);
        over = true;
        EXPECT_EQ(run.Shown(kNotOpenedMessage), !inMacros);
        EXPECT_TRUE(stopper.stopped) << "the office was not stopped: the run did not get that far";
        if (stopper.stopped) {
          EXPECT_LT(Clock::now() - stopper.stoppedAt, c.endsWithin);
        }
        if (requester.joinable()) requester.join();
      }
      ::close(ends[0]);
      ::close(ends[1]);
      const std::vector<std::string> macros = ReadLines(desktop.log);
      EXPECT_EQ(std::count(macros.begin(), macros.end(), "Auto_Open"), 0) << "Auto_Open ran";
      if (!inMacros) {
        EXPECT_TRUE(macros.empty()) << "a macro ran";
      }
      // An office that cannot say what it holds may hold documents of its
      // user's that no look at the desktop sees (iconified, still loading):
      // it is left as it is, its pipe with it. The test ends it.
      EXPECT_NE(ProcessesWithHome(own.home), std::vector<pid_t>{}) << "the stuck office was ended";
      EXPECT_EQ(CheckPipe(options.pipeName), PipeState::kOwn) << "the stuck office's pipe was removed";
      KillProcessesWithHome(own.home);
    }
  }
}

// The office answers while the user is in the Open dialog, then freezes
// (SIGSTOP) as the dialog names one workbook after another: the work the
// launcher hands the office meanwhile (the close of the workbook loaded for
// the first name) is never taken. The choice is still given up within the
// call's bound, or at once when the launcher is asked to end, with the
// user told; nothing waits on the frozen office past that.
TEST(OfficeHang, AnOfficeThatFreezesWhileTheUserChoosesIsGivenUpInTime) {
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const fs::path first = own.dir.path() / "first.xls";
  const fs::path chosen = own.dir.path() / "chosen.xls";
  fs::copy_file(Fixture("protected.xls"), first);
  fs::copy_file(Fixture("protected-rc4.xls"), chosen);
  const fs::path firstLock = own.dir.path() / ".~lock.first.xls#";

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The end is requested in the last case only.
  const std::vector<StuckCase> cases = {
      {"no sign of life for the call's bound", 5s, false, 20s},
      // The workbook loaded ahead is closed at the end, within its bound
      // (10 s), whatever the office does.
      {"the dialog cancelled while the office is frozen", 600s, false, 15s, true},
      {"an end requested while the office is frozen", 600s, true, 5s},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.what);
    Options options = StuckOptions("spc_test_freeze_", c, ends[0]);
    options.preloadPassword = std::u16string(test_workbook::kPassword16);
    std::thread requester;
    Clock::time_point chosenAt;
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      // The dialog names the first workbook until the office has loaded it.
      const auto deadline = Clock::now() + 120s;
      while (!fs::exists(firstLock) && Clock::now() < deadline) {
        automation->Prepare(first.u16string());
        std::this_thread::sleep_for(50ms);
      }
      ASSERT_TRUE(fs::exists(firstLock)) << "the workbook named was not loaded while the user chose";
      for (const pid_t pid : ProcessesWithHome(own.home)) ::kill(pid, SIGSTOP);
      // Then it names the workbook chosen: the first one's close goes to the
      // frozen office.
      for (int i = 0; i < 20; ++i) {
        automation->Prepare(chosen.u16string());
        std::this_thread::sleep_for(25ms);
      }
      chosenAt = Clock::now();
      // A cancel: the run ends with the dialog.
      if (!c.cancelled) {
        if (c.endRequested) {
          requester = std::thread([&] {
            std::this_thread::sleep_for(2s);
            EXPECT_EQ(::write(ends[1], "x", 1), 1);
          });
        }
        // Given up as the application is reached, or as the workbook is
        // opened: the user is told either way.
        LauncherRun run(chosen, *automation);
        const Outcome outcome = run.Run();
        EXPECT_TRUE(outcome == Outcome::kSpreadsheetNotStarted || outcome == Outcome::kWorkbookNotOpened)
            << static_cast<int>(outcome);
        EXPECT_TRUE(run.Shown(outcome == Outcome::kSpreadsheetNotStarted ? kNotStartedMessage : kNotOpenedMessage));
        if (requester.joinable()) requester.join();
      }
    }  // the launcher's end, which must not wait on the frozen office either
    EXPECT_LT(Clock::now() - chosenAt, c.endsWithin);
    EXPECT_TRUE(ReadLines(desktop.log).empty()) << "a macro ran";
    KillProcessesWithHome(own.home);
    fs::remove(firstLock);
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

// An office that waits for its user in the middle of a call is no stuck
// office: here Auto_Open stops at CommandBars.Add, which this office cannot
// do, and the office's error box stays up for longer than the call's bound
// before the user closes it. The hand-over waits for the user and ends with
// the workbook handed over.
TEST(OfficeHang, AnOfficeWaitingForItsUserInACallIsWaitedFor) {
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const fs::path& log = desktop.log;
  SetEnv("SAL_USE_VCLPLUGIN", "gen");
  const fs::path book = own.dir.path() / "commandbar.xls";
  fs::copy_file(Fixture("commandbar.xls"), book);

  Options options;
  options.pipeName = "spc_test_waiting_" + std::to_string(::getpid());
  {
    // The office's first load of a workbook (Calc, its VBA support, the
    // file's filter) runs for seconds without a turn of its main loop: done
    // first, so that the bound below is the user's alone.
    const fs::path first = own.dir.path() / "first.xls";
    fs::copy_file(Fixture("unprotected.xls"), first);
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(first, *automation);
    ASSERT_EQ(run.Run(), Outcome::kHandedOver);
    fs::remove(log);
  }
  options.callTimeout = 5s;
  constexpr auto kUserTakes = 3 * 5s;
  std::atomic<bool> done{false};
  Clock::time_point boxShown{};
  std::thread user([&] {
    // The office's error box, found over a connection of the user's own.
    std::string box;
    while (!done && box.empty()) {
      OfficeProbe probe(options);
      if (probe.connected()) {
        for (const std::string& dialog : probe.VisibleDialogs()) {
          if (dialog.rfind('<', 0) != 0) box = dialog;
        }
      }
      if (box.empty()) std::this_thread::sleep_for(200ms);
    }
    if (done) return;
    boxShown = Clock::now();
    std::this_thread::sleep_for(kUserTakes);
    const std::string answer = "w=$(xdotool search --onlyvisible --name '^" + box +
                               "$' | tail -n 1) && timeout 10 xdotool windowfocus --sync \"$w\" key Return";
    EXPECT_EQ(std::system(answer.c_str()), 0) << "the error box could not be answered";
  });
  Outcome outcome{};
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(book, *automation);
    outcome = run.Run();
    const Clock::time_point ended = Clock::now();
    done = true;
    user.join();
    ASSERT_NE(boxShown, Clock::time_point{}) << "the office showed no error box";
    EXPECT_GE(ended - boxShown, kUserTakes) << "the launcher gave up while the office waited for its user";
  }
  EXPECT_EQ(outcome, Outcome::kHandedOver);
  EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"Workbook_Open", "Auto_Open", "Auto_Open command bar"}));
  EXPECT_FALSE(ProcessesWithHome(own.home).empty()) << "the office holding the workbook was ended";
  ::unsetenv("SAL_USE_VCLPLUGIN");
}

// A Workbook_Open that never ends keeps the office busy (its main loop
// turning now and then) without progress: past the ceiling (short here) the
// launcher leaves the workbook to the office as it is, tells the user and
// ends; the office runs on with the workbook.
TEST(OfficeHang, AMacroThatNeverEndsIsLeftToTheOfficePastTheCeiling) {
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const fs::path book = own.dir.path() / "endless.xls";
  fs::copy_file(Fixture("endless.xls"), book);
  Options options;
  options.pipeName = "spc_test_endless_" + std::to_string(::getpid());
  options.busyCeiling = 8s;
  Clock::time_point start;
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(book, *automation);
    start = Clock::now();
    EXPECT_EQ(run.Run(), Outcome::kSpreadsheetBusy);
    EXPECT_TRUE(run.Shown(kBusyMessage));
  }
  const auto took = Clock::now() - start;
  EXPECT_GE(took, options.busyCeiling);
  EXPECT_LT(took, options.busyCeiling + 90s);
  EXPECT_EQ(ReadLines(desktop.log), std::vector<std::string>{"Workbook_Open"});
  EXPECT_FALSE(ProcessesWithHome(own.home).empty()) << "the office holding the workbook was ended";
}

// A folder seen through FUSE as a network share whose server is waking up:
// the first read of `file` there by a process named `reader` (the office's
// soffice.bin by default) is answered only after `stall`
// (tests/lib/stalling_share.py). Unmounted, and its process ended, when
// destroyed.
class StallingShare {
 public:
  StallingShare(const fs::path& source, const fs::path& mountpoint, const std::string& file, std::chrono::seconds stall,
                const std::string& reader = "soffice.bin")
      : mountpoint_(mountpoint), told_(mountpoint.string() + ".out") {
    fs::create_directories(mountpoint);
    const std::string seconds = std::to_string(stall.count());
    pid_ = ::fork();
    if (pid_ == 0) {
      // What the share tells (each stall as it begins) goes to a file.
      const int out = ::open(told_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) ::dup2(out, STDOUT_FILENO);
      ::execl("/usr/bin/python3", "python3", SPC_STALLING_SHARE, source.c_str(), mountpoint.c_str(), file.c_str(),
              seconds.c_str(), reader.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (const auto until = Clock::now() + 30s; !mounted() && Clock::now() < until;) {
      std::this_thread::sleep_for(100ms);
    }
    mounted_ = mounted() && fs::exists(mountpoint / file);
  }
  ~StallingShare() {
    // Lazily: the office may still hold the workbook open. Killed: a stall
    // under way keeps the share from ending when asked. A share already gone
    // makes fusermount fail, which changes nothing here.
    [[maybe_unused]] const int status =
        std::system(("fusermount -u -z '" + mountpoint_.string() + "' 2>/dev/null").c_str());
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StallingShare(const StallingShare&) = delete;
  StallingShare& operator=(const StallingShare&) = delete;
  bool ready() const { return mounted_; }
  pid_t pid() const { return pid_; }
  // Whether a stall has begun.
  bool stalled() const { return ReadLines(told_) == std::vector<std::string>{"stall"}; }

 private:
  bool mounted() const {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
      if (line.find(" " + mountpoint_.string() + " fuse") != std::string::npos) return true;
    }
    return false;
  }
  fs::path mountpoint_;
  fs::path told_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// The folder a share's server holds, in the test's folder: the protected
// workbook as carte.xls.
fs::path ShareServer(const OwnHome& own) {
  const fs::path server = own.dir.path() / "server";
  fs::create_directories(server);
  fs::copy_file(Fixture("protected.xls"), server / "carte.xls", fs::copy_options::overwrite_existing);
  return server;
}

// The processes of `home` that are offices: not the share, nor the
// launcher's probe of it, which may wait there (both children of the test's
// process, with its HOME).
std::vector<pid_t> OfficesBeside(const fs::path& home, const StallingShare& share) {
  std::vector<pid_t> found;
  for (const pid_t pid : ProcessesWithHome(home)) {
    if (pid != share.pid() &&
        ReadLines("/proc/" + std::to_string(pid) + "/comm") != std::vector<std::string>{posix::kProbeName}) {
      found.push_back(pid);
    }
  }
  return found;
}

// The workbook on a share whose first read by the office waits longer than
// the calls' bound, as a share does while its server wakes or its link
// reconnects. The office loads it hidden, so its main loop gives no sign of
// life meanwhile; it waits on the share, which is one: the launcher waits
// for it, and the workbook opens. A share that never answers keeps the
// office busy without progress: past the ceiling (short here) the launcher
// leaves the workbook to the office as it is, tells the user and ends, the
// office left running.
TEST(OfficeHang, AnOfficeReadingAWorkbookFromAStalledShareIsWaitedForUpToTheCeiling) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse: a share cannot be made";
  struct Case {
    const char* what;
    std::chrono::seconds stall;
    std::chrono::seconds ceiling;
    Outcome outcome;
    std::vector<std::string> macros;
  };
  const std::vector<Case> cases = {
      {"a share that answers late", 15s, 300s, Outcome::kHandedOver, {"Workbook_Open", "Auto_Open"}},
      {"a share that never answers", 600s, 8s, Outcome::kSpreadsheetBusy, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnDesktop desktop;
    ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
    const OwnHome& own = desktop.own;
    Options options;
    options.pipeName = "spc_test_share_" + std::to_string(::getpid());
    options.callTimeout = 5s;
    options.busyCeiling = c.ceiling;
    const fs::path server = ShareServer(own);
    const StallingShare share(server, own.dir.path() / "share", "carte.xls", c.stall);
    ASSERT_TRUE(share.ready()) << "the share was not mounted";
    const auto start = Clock::now();
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      LauncherRun run(own.dir.path() / "share" / "carte.xls", *automation);
      EXPECT_EQ(run.Run(), c.outcome);
      if (c.outcome == Outcome::kSpreadsheetBusy) {
        EXPECT_TRUE(run.Shown(kBusyMessage));
      }
    }
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::min<Clock::duration>(c.stall, c.ceiling)) << "the office's read did not wait on the share";
    EXPECT_LT(took, std::min<Clock::duration>(c.stall, c.ceiling) + 60s);
    EXPECT_EQ(ReadLines(desktop.log), c.macros);
    EXPECT_FALSE(OfficesBeside(own.home, share).empty()) << "the office holding the workbook was ended";
  }
}

// The launcher's own read of the workbook's start (its encryption) on a share
// that waits: the launcher goes on when the share answers, and an end asked
// for meanwhile ends the run at once, however long the share keeps the read.
TEST(OfficeHang, TheLaunchersOwnReadOfAStalledShareGoesOnWhenItAnswersOrEndsWhenAsked) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse: a share cannot be made";
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  struct Case {
    const char* what;
    std::chrono::seconds stall;
    bool endRequested;
    Outcome outcome;
    std::vector<std::string> macros;
  };
  const std::vector<Case> cases = {
      {"a share that answers late", 8s, false, Outcome::kHandedOver, {"Workbook_Open", "Auto_Open"}},
      {"an end asked for while the share waits", 120s, true, Outcome::kWorkbookNotOpened, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path server = ShareServer(own);
    const fs::path mountpoint = own.dir.path() / ("share" + std::to_string(c.stall.count()));
    auto share = std::make_unique<StallingShare>(server, mountpoint, "carte.xls", c.stall, posix::kProbeName);
    ASSERT_TRUE(share->ready()) << "the share was not mounted";
    const auto offices = [&] { return OfficesBeside(own.home, *share); };
    Options options;
    options.pipeName = "spc_test_own_read_" + std::to_string(::getpid());
    options.callTimeout = 5s;
    options.end = posix::EndRequest(ends[0]);
    std::thread requester;
    Clock::time_point asked{};
    if (c.endRequested) {
      requester = std::thread([&] {
        for (const auto until = Clock::now() + 120s; !share->stalled() && Clock::now() < until;) {
          std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(1s);
        asked = Clock::now();
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
      });
    }
    const auto start = Clock::now();
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      LauncherRun run(mountpoint / "carte.xls", *automation);
      EXPECT_EQ(run.Run(), c.outcome);
    }
    const auto ended = Clock::now();
    if (requester.joinable()) requester.join();
    EXPECT_TRUE(share->stalled()) << "the launcher's read never reached the share";
    if (c.endRequested) {
      EXPECT_LT(ended - asked, 20s) << "the run waited on the share after the end was asked for";
      EXPECT_EQ(offices(), std::vector<pid_t>{}) << "the office started for nothing was left";
    } else {
      EXPECT_GE(ended - start, c.stall) << "the read did not wait on the share";
      EXPECT_FALSE(offices().empty()) << "the office holding the workbook was ended";
    }
    EXPECT_EQ(ReadLines(desktop.log), c.macros);
    // The share first: a probe still waiting on it ends with it.
    share.reset();
    KillProcessesWithHome(own.home);
    fs::remove(desktop.log);
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

// An office that stops answering in the middle of loading the user's
// workbook (from a share, then stopped) is given up, and left running: it is
// about to hold the workbook. Once it goes on, the workbook is loaded hidden;
// chosen again, it is shown and opened as the first run would have: its open
// event and its automatic open macro run once each.
TEST(OfficeHang, AnOfficeGivenUpInTheMiddleOfTheLoadIsLeftAndTheWorkbookOpensTheNextTime) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse: a share cannot be made";
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  Options options;
  options.pipeName = "spc_test_given_up_" + std::to_string(::getpid());
  options.callTimeout = 3s;
  const fs::path server = ShareServer(own);
  const StallingShare share(server, own.dir.path() / "share", "carte.xls", 6s);
  ASSERT_TRUE(share.ready()) << "the share was not mounted";
  const fs::path book = own.dir.path() / "share" / "carte.xls";

  // The office stops as its read of the workbook begins; it waits on the
  // share, then stands still.
  std::thread stopper([&] {
    for (const auto until = Clock::now() + 120s; !share.stalled() && Clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
    }
    for (const pid_t pid : OfficesBeside(own.home, share)) ::kill(pid, SIGSTOP);
  });
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(book, *automation);
    EXPECT_EQ(run.Run(), Outcome::kWorkbookNotOpened);
  }
  stopper.join();
  ASSERT_TRUE(share.stalled()) << "the office's read never reached the share";
  const std::vector<pid_t> left = OfficesBeside(own.home, share);
  EXPECT_FALSE(left.empty()) << "the office loading the workbook was ended";
  for (const pid_t pid : left) ::kill(pid, SIGCONT);
  EXPECT_TRUE(ReadLines(desktop.log).empty()) << "a macro ran";

  // The load ends in the office, hidden, while the user does something else.
  OfficeProbe waiting(options, kProbePatience);
  ASSERT_TRUE(waiting.connected()) << "the office left running does not answer";
  std::optional<Reference<css::frame::XModel>> loaded;
  for (const auto until = Clock::now() + 60s; Clock::now() < until; std::this_thread::sleep_for(200ms)) {
    loaded = waiting.Document(book);
    if (loaded && loaded->is()) break;
  }
  ASSERT_TRUE(loaded && loaded->is()) << "the office did not finish loading the workbook";
  EXPECT_FALSE(waiting.WindowVisible(*loaded)) << "the workbook showed before it was chosen again";

  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun again(book, *automation);
    EXPECT_EQ(again.Run(), Outcome::kHandedOver);
  }
  EXPECT_EQ(ReadLines(desktop.log), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
  OfficeProbe probe(options, kProbePatience);
  Reference<css::frame::XModel> document;
  ASSERT_TRUE(IsOpen(probe, book, &document));
  EXPECT_TRUE(probe.WindowVisible(document));
}

// Has the kernel refuse pidfds to the calling process and its children from
// now on, as an older kernel or a sandbox does; whether it now does.
bool RefusePidfds() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
  return ::syscall(SYS_pidfd_open, ::getpid(), 0) < 0 && errno == ENOSYS;
}

// Where the kernel gives no pidfds, the launcher's look at a share watches
// its probe now and then instead: it still sees a share that answers late,
// and still gives up at once when the launcher is asked to end.
TEST(OfficeHang, WithoutPidfdsTheLookAtAShareEndsWhenItAnswersOrWhenAsked) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse: a share cannot be made";
  OwnHome own;
  struct Case {
    const char* what;
    std::chrono::seconds stall;
    std::optional<std::chrono::seconds> endAfter;
    bool answered;
  };
  const std::vector<Case> cases = {
      {"a share that answers late", 3s, std::nullopt, true},
      {"an end asked for while the share waits", 120s, 1s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path server = ShareServer(own);
    const fs::path mountpoint = own.dir.path() / ("no-pidfd-share" + std::to_string(c.stall.count()));
    StallingShare share(server, mountpoint, "carte.xls", c.stall, posix::kProbeName);
    ASSERT_TRUE(share.ready()) << "the share was not mounted";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string path = (mountpoint / "carte.xls").string();
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!RefusePidfds()) ::_exit(2);
      ::_exit(posix::ShareAnswers(path, posix::ProbeKind::kContent, posix::EndRequest(ends[0])) ? 0 : 1);
    }
    Clock::time_point asked{};
    if (c.endAfter) {
      std::this_thread::sleep_for(*c.endAfter);
      asked = Clock::now();
      EXPECT_EQ(::write(ends[1], "x", 1), 1);
    }
    int status = 0;
    pid_t reaped = 0;
    for (const auto until = Clock::now() + 60s; (reaped = ::waitpid(child, &status, WNOHANG)) == 0;) {
      if (Clock::now() >= until) {
        ::kill(child, SIGKILL);
        reaped = ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the look at the share did not end";
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    const Clock::time_point ended = Clock::now();
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_EQ(reaped, child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the kernel still gives pidfds: the fallback is not what ran";
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.answered);
    EXPECT_TRUE(share.stalled()) << "the look never reached the share";
    if (c.answered) {
      EXPECT_GE(ended - start, c.stall) << "the share's answer was not waited for";
    } else {
      // At once, as with pidfds: the probe is looked at every 20 ms.
      EXPECT_LT(ended - asked, 5s);
    }
  }
}

}  // namespace
}  // namespace spc::libreoffice::testing
