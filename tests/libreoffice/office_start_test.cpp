// The start of the office the launcher needs: an office that cannot start
// or never answers, a question it asks its user, the pace of the waits, and
// the rights on its pipe. Each test has an X server and a home of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/form3.h"
#include "office_harness.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/office_host/office_activity.h"
#include "platform/office_host/office_pipe.h"
#include "platform/office_host/office_process.h"
#include "platform/office_questions.h"
#include "platform/posix/linux_proc.h"

namespace spc::libreoffice::testing {
namespace {

// Without an office to talk to, creation fails, once for the whole run: the
// launcher starts at most one soffice, and one that never answers is ended
// when the launcher gives up on it.
TEST(OfficeStart, AnOfficeThatCannotStartOrNeverAnswersIsAFailedCreation) {
  OwnHome own;
  // Each start of the made-up soffice leaves its pid in this file.
  const fs::path starts = own.dir.path() / "starts";
  struct Case {
    const char* what;
    std::string soffice;
    bool runs;  // whether a started soffice would run on by itself
  };
  const std::vector<Case> cases = {
      {"no such program", (own.dir.path() / "missing" / "soffice").string(), false},
      {"not on the PATH", "spc-no-such-office", false},
      {"dies at once", own.Script("dies", "echo $$ >>'" + starts.string() + "'; exit 1"), false},
      {"hands over to no office", own.Script("hands-over", "echo $$ >>'" + starts.string() + "'; exit 0"), false},
      {"never answers", own.Script("silent", "echo $$ >>'" + starts.string() + "'; exec sleep 600"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(starts);
    Options options;
    options.pipeName = "spc_test_nobody_" + std::to_string(::getpid());
    options.soffice = c.soffice;
    options.startTimeout = 3s;
    options.handOverTimeout = 1s;
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      const auto start = Clock::now();
      Expected<std::unique_ptr<Application>> app = automation->CreateApplication();
      EXPECT_EQ(app.status().code(), code::kClassNotRegistered);
      EXPECT_LT(Clock::now() - start, 20s);

      // The launcher then tells the user and ends with its own status, without
      // starting or waiting for another office.
      LauncherRun run(Fixture("protected.xls"), *automation);
      EXPECT_EQ(run.Run(), Outcome::kSpreadsheetNotStarted);
      EXPECT_TRUE(run.Shown(kNotStartedMessage));
    }
    const std::vector<std::string> started = ReadLines(starts);
    EXPECT_LE(started.size(), 1u);
    if (c.runs) {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_NE(::kill(std::stoi(started[0]), 0), 0) << "the soffice that never answered is still running";
    }
  }
}

// The desktop's answers, as a test scripts them: the office shows a question
// for the first `askingLooks` looks; `onLook` runs at each look.
class ScriptedQuestions final : public OfficeQuestions {
 public:
  explicit ScriptedQuestions(int askingLooks, std::function<void(int)> onLook = {})
      : askingLooks_(askingLooks), onLook_(std::move(onLook)) {}
  bool Asking(pid_t) override {
    ++looks;
    if (onLook_) onLook_(looks);
    return looks <= askingLooks_;
  }
  // While the office starts, no call waits.
  std::optional<bool> AsksItsUser(pid_t) override { return std::nullopt; }
  int looks = 0;

 private:
  int askingLooks_;
  std::function<void(int)> onLook_;
};

// A question the starting office puts to its user is waited for however
// long it stays up: the start's budget does not run meanwhile, and the wait
// goes on within what is left of it once the question is gone. A launcher
// asked to end stops waiting at once and ends the office it started; once
// asked, it starts none.
TEST(OfficeStart, AQuestionOfTheOfficeIsWaitedForAndAnEndRequestStopsTheWait) {
  OwnHome own;
  const fs::path starts = own.dir.path() / "starts";
  Options options;
  options.pipeName = "spc_test_asking_" + std::to_string(::getpid());
  options.soffice = own.Script("silent", "echo $$ >>'" + starts.string() + "'; exec sleep 600");
  options.startTimeout = 1s;

  {
    SCOPED_TRACE("a question up for three times the budget");
    // Looked at ten times a second: 30 looks are three seconds.
    auto questions = std::make_shared<ScriptedQuestions>(30);
    options.questions = questions;
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    EXPECT_EQ(automation->CreateApplication().status().code(), code::kClassNotRegistered);
    EXPECT_GT(questions->looks, 30) << "the wait gave up while the question was up";
  }

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    SCOPED_TRACE("an end requested while the office asks");
    fs::remove(starts);
    // The question never goes; the end is asked for at the fifth look.
    options.questions = std::make_shared<ScriptedQuestions>(1 << 30, [&](int look) {
      if (look == 5) {
        ASSERT_EQ(::write(ends[1], "x", 1), 1);
      }
    });
    options.end = posix::EndRequest(ends[0]);
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      EXPECT_EQ(automation->CreateApplication().status().code(), code::kClassNotRegistered);
    }
    const std::vector<std::string> started = ReadLines(starts);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(::kill(std::stoi(started[0]), 0), 0) << "the office started for the run is still running";
  }
  {
    SCOPED_TRACE("an end requested before the office is needed");
    fs::remove(starts);
    options.questions = nullptr;
    const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
    automation->Prepare();
    EXPECT_FALSE(automation->CreateGlobal().ok());
    EXPECT_TRUE(ReadLines(starts).empty()) << "an office was started after the end was asked for";
  }
  ::close(ends[0]);
  ::close(ends[1]);

  {
    SCOPED_TRACE("an office started ahead of the first call is the one waited for");
    fs::remove(starts);
    options.end = {};
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      automation->Prepare();
      automation->Prepare();
      EXPECT_FALSE(automation->CreateGlobal().ok());
      EXPECT_FALSE(automation->CreateApplication().ok());
    }
    const std::vector<std::string> started = ReadLines(starts);
    ASSERT_EQ(started.size(), 1u) << "one office in all";
    EXPECT_NE(::kill(std::stoi(started[0]), 0), 0) << "the office that never answered is still running";
  }
}

// While it waits for the office it started, the launcher asks the pipe a few
// times a second, never in a busy loop: here a socket of the user's that
// accepts and drops every connection.
TEST(OfficeStart, WaitingAsksThePipeAFewTimesASecond) {
  OwnHome own;
  Options options;
  options.pipeName = "spc_test_dropping_" + std::to_string(::getpid());
  options.soffice = own.Script("silent", "exec sleep 600");
  options.startTimeout = 3s;
  ListeningSocket dropping(PipeSocketPath(options.pipeName));
  ASSERT_TRUE(dropping.listening());
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    EXPECT_FALSE(automation->CreateApplication().ok());
  }
  // Three seconds at four attempts a second, and the first one.
  EXPECT_GE(dropping.Accepted(), 1);
  EXPECT_LE(dropping.Accepted(), 16);
}

// The office binds its pipe's socket with the umask it starts with: the
// launcher starts it with one under which nobody else may write to that
// socket, whatever the user's own (002 with a group shared with others,
// say), and keeps its own.
TEST(OfficeStart, TheOfficeStartsUnderAUmaskThatKeepsItsPipeToTheUser) {
  OwnHome own;
  Options options;
  options.pipeName = "spc_test_umask_" + std::to_string(::getpid());
  const fs::path seen = own.dir.path() / "umask";
  options.soffice = own.Script("umask", "umask > '" + seen.string() + "'; exec sleep 600");
  options.startTimeout = 2s;
  const mode_t users = ::umask(0002);
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    EXPECT_FALSE(automation->CreateApplication().ok());
  }
  EXPECT_EQ(::umask(users), static_cast<mode_t>(0002)) << "the launcher's own umask changed";
  std::ifstream file(seen);
  std::string text;
  ASSERT_TRUE(file >> text) << "the office was not started";
  const auto office = static_cast<mode_t>(std::stoul(text, nullptr, 8));
  EXPECT_NE(office & S_IWOTH, 0u) << text << ": others could write to the pipe";
  // Group write is taken away unless the group is the user's private one.
  EXPECT_EQ(office, PipeUmask(0002)) << text;
}

// The office that took the pipe from the started soffice holds it open to
// others: the launcher has it withdrawn, which that office does later, on
// its own thread, and returns only once the socket is gone; one that is
// never withdrawn is waited for within the end's bound, not longer, and an
// end request stops the wait at once, the soffice that hands the request
// over ended if it still runs.
TEST(OfficeStart, AWithdrawnPipeIsGoneWhenTheLauncherGoesOn) {
  OwnHome own;
  const fs::path withdrawing = own.dir.path() / "withdrawing";
  struct Case {
    const char* what;
    const char* unaccept;  // what the soffice handing --unaccept over does
    bool endRequested;
    bool gone;
    std::chrono::seconds within;
  };
  for (const Case& c : {Case{"withdrawn half a second later", "(sleep 0.5; rm -f \"$socket\") &", false, true, 15s},
                        Case{"never withdrawn", ":", false, false, 15s},
                        Case{"never handed over, an end requested", "exec sleep 600", true, false, 5s}}) {
    SCOPED_TRACE(c.what);
    Options options;
    options.pipeName = "spc_test_withdrawn_" + std::to_string(::getpid());
    const std::string socket = PipeSocketPath(options.pipeName);
    // The started soffice hands over to an office that binds the pipe as no
    // socket of the user's alone (here a plain file stands for it) and ends.
    options.soffice = own.Script("hands-over", "socket='" + socket + "'\n" +
                                                   "case \"$1\" in\n"
                                                   "  --accept=*) : >\"$socket\" ;;\n"
                                                   "  --unaccept=*) echo $$ >'" +
                                                   withdrawing.string() + "'; " + c.unaccept +
                                                   " ;;\n"
                                                   "esac\n");
    options.startTimeout = 20s;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    options.end = posix::EndRequest(ends[0]);
    std::thread requester;
    if (c.endRequested) {
      requester = std::thread([&] {
        while (!fs::exists(withdrawing)) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
      });
    }
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      const auto start = Clock::now();
      EXPECT_EQ(automation->CreateApplication().status().code(), code::kClassNotRegistered);
      EXPECT_EQ(CheckPipe(options.pipeName) == PipeState::kAbsent, c.gone);
      EXPECT_LT(Clock::now() - start, c.within);
    }
    if (requester.joinable()) requester.join();
    const std::vector<std::string> pid = ReadLines(withdrawing);
    ASSERT_EQ(pid.size(), 1u) << "nothing was withdrawn";
    EXPECT_NE(::kill(std::stoi(pid[0]), 0), 0) << "the soffice handing the withdrawal over still runs";
    fs::remove(withdrawing);
    fs::remove(socket);
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// The user's own office already runs under a umask that lets a group with
// other members write to the sockets it binds (002, and a group shared with
// others): the launcher never hands it a pipe, which it would bind open to
// that group; and a pipe such an office took all the same (its profile named
// from another home, where the launcher cannot tell that it runs) is
// withdrawn at once. The launcher says the spreadsheet could not be started;
// the user's office runs on.
TEST(OfficeStart, TheUsersOfficeIsNeverLeftWithAPipeOthersCanUse) {
  if (::geteuid() != 0) GTEST_SKIP() << "the user's office is started in a group shared with others: needs root";
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path profile =
      fs::path(config != nullptr && *config != '\0' ? config : (own.home / ".config").string()) / "libreoffice" / "4";
  struct Case {
    const char* what;
    bool sameHome;
  };
  for (const Case& c :
       {Case{"its profile found by its home", true}, Case{"its profile named from another home", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path userHome = c.sameHome ? own.home : own.dir.path() / "elsewhere";
    fs::create_directories(userHome);
    std::string command = "umask 002; exec setpriv --regid=100 --clear-groups soffice --norestore --nologo --nodefault";
    if (!c.sameHome) command += " -env:UserInstallation=file://" + profile.string();
    const Expected<pid_t> users = StartDetached("/bin/sh", {"-c", command}, {"HOME=" + userHome.string()});
    ASSERT_TRUE(users.ok());
    // Up once it listens for its later starts.
    const auto listening = [&] {
      for (const posix::BoundSocket& socket : posix::BoundUnixSockets()) {
        if (!socket.listening || socket.path.find("SingleOfficeIPC") == std::string::npos) continue;
        const std::vector<pid_t> offices = ProcessesWithHome(userHome);
        const std::optional<pid_t> listener = ListenerOf(socket.path);
        if (listener && std::find(offices.begin(), offices.end(), *listener) != offices.end()) return true;
      }
      return false;
    };
    for (const auto until = Clock::now() + 60s; !listening() && Clock::now() < until;)
      std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(listening()) << "the user's office did not come up";

    Options options;
    options.pipeName = "spc_test_shared_" + std::to_string(::getpid());
    options.startTimeout = 30s;
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      EXPECT_EQ(automation->CreateApplication().status().code(), code::kClassNotRegistered);
    }
    EXPECT_EQ(CheckPipe(options.pipeName), PipeState::kAbsent) << "the user's office holds a pipe open to its group";
    EXPECT_FALSE(ProcessesWithHome(userHome).empty()) << "the user's office was ended";
    KillProcessesWithHome(userHome);
    (void)PollChild(*users);
  }
}

}  // namespace
}  // namespace spc::libreoffice::testing
