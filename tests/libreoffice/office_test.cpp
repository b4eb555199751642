// The LibreOffice backend against a real Calc: GUI mode under an Xvfb of the
// suite's own, a throwaway home (so a fresh office profile), its own pipe,
// and every process started there ended by pid when the suite ends.
//
// The launcher's own logic drives the backend: Form3 runs on the recording
// toolkit and Open dialog of the core tests, with the real directory search
// and the real spreadsheet automation, so each run goes from the choice of
// the file to the outcome the process would exit with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "core/recording_platform.h"
#include "office_harness.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/libreoffice/office_pipe.h"
#include "platform/libreoffice/office_process.h"
#include "platform/libreoffice/office_questions.h"
#include "platform/posix/dir_search.h"
#include "platform/posix/share_probe.h"
#include "support/utf.h"

namespace spc::libreoffice::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "pelisvarko!?dimaqu_wfz";
constexpr char kNotOpenedMessage[] = "MessageBox Désolé , le classeur n'a pas pu être ouvert . | 0 | telvo";
constexpr char kNotStartedMessage[] = "MessageBox Désolé , le tableur n'a pas pu être démarré . | 0 | telvo";
// Longer than any load of these small workbooks, shorter than the test's own
// timeout: an operation that takes this long is hanging on something.
constexpr auto kHang = 60s;
constexpr auto kWatchdog = 120s;
// How long a probe asks again for a connection to an office that should be
// there: on a busy machine an office may not answer a new one at once.
constexpr auto kProbePatience = 30s;

using css::uno::Reference;

// One run of the launcher, from the dialog on, with `choice` picked.
struct LauncherRun : spc::testing::RecordingPlatform {
  explicit LauncherRun(const fs::path& choice, SpreadsheetAutomation& automation)
      : office_platform{toolkit, dialog, automation, global}, office_form{office_platform} {
    openDialog.choice = FromUtf8(choice.string());
    system.directorySearch = [](const std::u16string& path, std::int32_t attributes) {
      return posix::DirectorySearch(path, attributes);
    };
  }
  Outcome Run() {
    office_form.Load();
    return office_form.outcome();
  }
  bool Shown(const std::string& message) const { return recorder.Called(message); }

  Platform office_platform;
  Form3 office_form;
};

void SetEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

class Office : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    home_ = dir_->path() / "home";
    // Before any thread starts: the offices of this home are ended even if
    // the test is killed.
    CleanUpAfterExit(home_, dir_->path());
    x_ = std::make_unique<XServer>();
    if (!x_->running()) {
      broken_ = "Xvfb did not start";
      return;
    }
    log_ = dir_->path() / "macros.log";
    fs::create_directories(home_);
    // Inherited by the office: its display, its profile, and where the
    // fixtures' macros write.
    SetEnv("DISPLAY", x_->display());
    SetEnv("HOME", home_.string());
    SetEnv("SPC_MACRO_LOG", log_.string());
    // The office's own X11 plugin, whichever others are installed: what
    // these tests expect of its windows is that plugin's behaviour.
    SetEnv("SAL_USE_VCLPLUGIN", "gen");

    // The user's office already runs, not listening on the launcher's pipe:
    // the launcher's soffice must hand its --accept over to it.
    Options& first = users_;
    first.pipeName = "spc_test_first_" + std::to_string(::getpid());
    // Its output is kept: when an office dies under a test, the test says why.
    office_log_ = dir_->path() / "office.log";
    if (StartOfficeWithLog(OfficeArguments(first.pipeName), office_log_) <= 0) {
      broken_ = "soffice could not be started";
      return;
    }
    first.soffice = "/nonexistent/soffice";
    const auto deadline = Clock::now() + 120s;
    bool up = false;
    while (!up && Clock::now() < deadline) {
      up = OfficeProbe(first).connected();
      if (!up) std::this_thread::sleep_for(200ms);
    }
    if (!up) {
      broken_ = "the office did not come up";
      return;
    }

    options_.pipeName = "spc_test_launcher_" + std::to_string(::getpid());
  }

  static void TearDownTestSuite() {
    if (!home_.empty()) KillProcessesWithHome(home_);
    dir_.reset();
    x_.reset();
  }

  void SetUp() override {
    // A failed suite set-up fails each test: gtest would only skip them,
    // which CTest reports as skipped, not failed.
    if (!broken_.empty()) FAIL() << broken_;
    // A call that blocks on the office (a dialog it should not have shown)
    // would hang the test: past the limit the office is ended, which makes
    // the blocked call fail and the test report it.
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!finished_.wait_for(lock, kWatchdog, [this] { return done_; })) {
        ADD_FAILURE() << "the office blocked for " << kWatchdog.count() << " s; ended";
        KillProcessesWithHome(home_);
      }
    });
  }

  void TearDown() override {
    if (HasFailure()) {
      // Whether the office died or stopped answering, and what it said.
      std::cerr << "processes of the test's home:";
      for (const pid_t pid : ProcessesWithHome(home_)) std::cerr << " " << pid;
      std::cerr << "\nthe office answers on the launcher's pipe: " << (OfficeProbe(options_).connected() ? "yes" : "no")
                << "\noffice output (" << office_log_.string() << "):\n"
                << Tail(office_log_, 4000) << "\n";
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
  }

  static std::vector<std::string> Macros() { return ReadLines(log_); }

  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;

  static inline std::string broken_;
  static inline std::unique_ptr<XServer> x_;
  static inline std::unique_ptr<TempDir> dir_;
  static inline fs::path home_;
  static inline fs::path log_;
  static inline fs::path office_log_;
  static inline Options options_;
  // The pipe of the user's office that runs before the launcher.
  static inline Options users_;
};

// Runs first, while the office holds no document.
TEST_F(Office, WithNoDocumentTheActiveWorkbookIsEmptyWithoutFailure) {
  const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
  Expected<std::unique_ptr<SpreadsheetGlobal>> global = automation->CreateGlobal();
  ASSERT_TRUE(global.ok()) << std::hex << global.status().code();
  Expected<std::unique_ptr<Workbook>> active = (*global)->GetActiveWorkbook();
  ASSERT_TRUE(active.ok());
  EXPECT_EQ(*active, nullptr);
}

// Both RC4 schemes Excel writes for .xls: CryptoAPI, and the Office 97/2000
// compatible one that was the default of the 2002 and 2003 versions.
TEST_F(Office, ProtectedWorkbooksOpenVisibleAndEachOpenMacroRunsOnce) {
  for (const char* fixture : {"protected.xls", "protected-rc4.xls"}) {
    SCOPED_TRACE(fixture);
    fs::remove(log_);
    const fs::path workbook = dir_->path() / fixture;
    fs::copy_file(Fixture(fixture), workbook);
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
      LauncherRun run(workbook, *automation);
      const auto start = Clock::now();
      EXPECT_EQ(run.Run(), Outcome::kHandedOver);
      EXPECT_LT(Clock::now() - start, kHang);
      EXPECT_FALSE(run.toolkit.loaded()) << "the window was not unloaded";
    }  // the launcher's objects and its bridge are gone, as at its exit

    // Each macro once, in Excel's order, and still once a moment later: the
    // office did not run Auto_Open by itself as well.
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));

    OfficeProbe probe(options_, kProbePatience);
    ASSERT_TRUE(probe.connected()) << "the office did not stay";
    Reference<css::frame::XModel> document;
    ASSERT_TRUE(IsOpen(probe, workbook, &document)) << "the workbook did not stay open";
    EXPECT_TRUE(probe.WindowVisible(document));
    EXPECT_EQ(probe.CellText(document, 0, 0), "Auto_Open ran");
    EXPECT_EQ(probe.CellText(document, 0, 1), "Workbook_Open ran");
    EXPECT_EQ(probe.VisibleDialogs(), std::vector<std::string>{});
    // The password went through UNO only: no process shows it.
    EXPECT_EQ(ProcessesMentioning(kPassword), std::vector<pid_t>{});
  }

  // Chosen again while it is open: not loaded a second time, so its open
  // event does not run again; its automatic open macros do, when asked.
  const fs::path workbook = dir_->path() / "protected.xls";
  fs::copy_file(Fixture("protected.xls"), workbook, fs::copy_options::skip_existing);
  fs::remove(log_);
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
    LauncherRun again(workbook, *automation);
    EXPECT_EQ(again.Run(), Outcome::kHandedOver);
  }
  EXPECT_EQ(Macros(), (std::vector<std::string>{"Auto_Open"}));
}

// Another user's socket at the pipe's path would receive the workbook's path
// and the key derived from its password: the launcher never connects to it,
// and still reaches the user's office through a pipe of its own.
TEST_F(Office, ASocketOfAnotherUserAtThePipeIsNeverSpokenTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a socket of another user needs root";
  Options options = options_;
  options.pipeName = "spc_test_foreign_" + std::to_string(::getpid());
  ListeningSocket foreign(PipeSocketPath(options.pipeName));
  ASSERT_TRUE(foreign.listening());
  ASSERT_EQ(::chown(PipeSocketPath(options.pipeName).c_str(), 65534, 65534), 0) << "chown to nobody";

  const fs::path workbook = dir_->path() / "foreign" / "carte.xls";
  fs::create_directories(workbook.parent_path());
  fs::copy_file(Fixture("protected.xls"), workbook);
  fs::remove(log_);
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(workbook, *automation);
    EXPECT_EQ(run.Run(), Outcome::kHandedOver);
  }
  EXPECT_EQ(foreign.Accepted(), 0);
  EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
  // Opened in the user's office.
  OfficeProbe probe(users_, kProbePatience);
  EXPECT_TRUE(IsOpen(probe, workbook));
}

TEST_F(Office, AWorkbookOpenedThroughAnInvisibleApplicationShowsWhenItBecomesVisible) {
  const fs::path workbook = dir_->path() / "hidden.xls";
  fs::copy_file(Fixture("unprotected.xls"), workbook);
  const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
  Expected<std::unique_ptr<Application>> app = automation->CreateApplication();
  ASSERT_TRUE(app.ok());
  Expected<std::unique_ptr<Workbooks>> workbooks = (*app)->GetWorkbooks();
  ASSERT_TRUE(workbooks.ok());
  OpenOptions options;
  options.fill(Variant::Omitted());
  ASSERT_TRUE((*workbooks)->Open(FromUtf8(workbook.string()), options, kLocaleEnglishUS).ok());

  OfficeProbe probe(options_, kProbePatience);
  Reference<css::frame::XModel> document;
  ASSERT_TRUE(IsOpen(probe, workbook, &document));
  EXPECT_FALSE(probe.WindowVisible(document));
  // Open ran the workbook's open event, and not its Auto_Open.
  EXPECT_EQ(probe.CellText(document, 0, 1), "Workbook_Open ran");
  EXPECT_EQ(probe.CellText(document, 0, 0), "");
  ASSERT_TRUE((*app)->PutVisible(kLocaleEnglishUS, kVariantTrue).ok());
  EXPECT_TRUE(probe.WindowVisible(document));
}

// The user saves the workbook the launcher opened, as they do after each
// entry of measurements: the file saved opens again with the same password,
// in either scheme it came in.
TEST_F(Office, AWorkbookItsUserSavesOpensAgainWithItsPassword) {
  for (const char* fixture : {"protected.xls", "protected-rc4.xls"}) {
    SCOPED_TRACE(fixture);
    const fs::path workbook = dir_->path() / "saved" / fixture;
    fs::create_directories(workbook.parent_path());
    fs::copy_file(Fixture(fixture), workbook);
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
    {
      LauncherRun run(workbook, *automation);
      ASSERT_EQ(run.Run(), Outcome::kHandedOver);
    }
    const auto before = fs::last_write_time(workbook);
    {
      OfficeProbe probe(options_, kProbePatience);
      Reference<css::frame::XModel> document;
      ASSERT_TRUE(IsOpen(probe, workbook, &document));
      ASSERT_TRUE(probe.SaveAndClose(document)) << "the office did not save the workbook";
    }
    ASSERT_NE(fs::last_write_time(workbook), before) << "the file was not written";
    fs::remove(log_);
    LauncherRun again(workbook, *automation);
    EXPECT_EQ(again.Run(), Outcome::kHandedOver) << "the saved workbook does not open with its password";
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
  }
}

TEST_F(Office, PathsWithBlanksAccentsHashAndPercentOpen) {
  const std::vector<fs::path> names = {
      "with blanks/carte de contrôle.xls",
      "équipe été/mesures àéèçù.xls",
      "lot #3/carte#1.xls",
      "100% contrôlé/50%20taux %41.xls",
  };
  const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
  for (const fs::path& name : names) {
    SCOPED_TRACE(name.string());
    const fs::path workbook = dir_->path() / "odd" / name;
    fs::create_directories(workbook.parent_path());
    fs::copy_file(Fixture("protected.xls"), workbook);
    fs::remove(log_);

    LauncherRun run(workbook, *automation);
    EXPECT_EQ(run.Run(), Outcome::kHandedOver);
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    OfficeProbe probe(options_, kProbePatience);
    Reference<css::frame::XModel> document;
    ASSERT_TRUE(IsOpen(probe, workbook, &document)) << "not open under its own path";
    // Auto_Open ran in this workbook, not in the one opened before it.
    EXPECT_EQ(probe.CellText(document, 0, 0), "Auto_Open ran");
  }
}

TEST_F(Office, UnopenableWorkbooksFailAtOnceAndLeaveNoDialog) {
  struct Case {
    const char* what;
    std::string fixture;
    bool stale_lock;
  };
  const std::vector<Case> cases = {
      {"another password", "other-password.xls", false},
      {"another password, 97/2000 RC4", "other-password-rc4.xls", false},
      {"a corrupt file", "corrupt.xls", false},
      {"a stale lock of another user", "protected.xls", true},
  };
  const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_->path() / "unopenable" / c.fixture;
    fs::create_directories(folder);
    const fs::path workbook = folder / "carte.xls";
    fs::copy_file(Fixture(c.fixture), workbook);
    if (c.stale_lock) {
      // The office's lock file as another user on another machine left it.
      std::ofstream(folder / ".~lock.carte.xls#")
          << "Quelqu'un d'autre,autre,poste-atelier,01.12.2026 08:00,file:///home/autre/.config/libreoffice/4;";
    }
    fs::remove(log_);

    LauncherRun run(workbook, *automation);
    const auto start = Clock::now();
    EXPECT_EQ(run.Run(), Outcome::kWorkbookNotOpened);
    EXPECT_LT(Clock::now() - start, kHang);
    EXPECT_TRUE(run.Shown(kNotOpenedMessage));
    // No macro of whatever workbook was active before ran in its place.
    EXPECT_EQ(Macros(), std::vector<std::string>{});
    OfficeProbe probe(options_, kProbePatience);
    EXPECT_TRUE(IsNotOpen(probe, workbook));
    EXPECT_EQ(probe.VisibleDialogs(), std::vector<std::string>{});
  }
}

// A folder for a test of its own, whose offices (found by their HOME) are
// ended and whose folder is removed however the test ends, with HOME
// pointing into it meanwhile.
struct OwnHome {
  OwnHome() : home(dir.path() / "home"), saved(std::getenv("HOME") ? std::getenv("HOME") : "") {
    fs::create_directories(home);
    CleanUpAfterExit(home, dir.path());
    SetEnv("HOME", home.string());
  }
  ~OwnHome() {
    KillProcessesWithHome(home);
    SetEnv("HOME", saved);
  }
  // An executable shell script in the folder.
  std::string Script(const char* name, const std::string& body) const {
    const fs::path file = dir.path() / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file.string();
  }
  TempDir dir;
  fs::path home;
  std::string saved;
};

// An X server and a home of a test's own, with DISPLAY and the macros' log
// pointing at them while it lives. The X server comes first: it is no
// process of the test's home, and it outlives the offices that the home's
// clean-up ends.
struct OwnDesktop {
  OwnDesktop() : saved_display(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
    SetEnv("DISPLAY", x.display());
    SetEnv("SPC_MACRO_LOG", log.string());
  }
  ~OwnDesktop() { SetEnv("DISPLAY", saved_display); }
  XServer x;
  OwnHome own;
  fs::path log = own.dir.path() / "macros.log";
  std::string saved_display;
};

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
    options.endRequest = ends[0];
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
    options.endRequest = -1;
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

// The office the run started stops answering once the launcher is connected
// (stopped with SIGSTOP: what a deadlocked office looks like from outside).
// The hand-over gives up when the office has shown no sign of life for the
// call's bound, or at once when the launcher is asked to end; the user is
// told that the workbook could not be opened, and the office, which holds
// nothing of the user's yet, is ended with its pipe.
TEST(OfficeHang, AnOfficeThatStopsAnsweringInTheHandOverIsGivenUp) {
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  const fs::path book = own.dir.path() / "book.xls";
  fs::copy_file(Fixture("protected.xls"), book);

  // The spreadsheet as the launcher sees it, with the office stopped right
  // after the application is created.
  struct StoppingAfterCreation : SpreadsheetAutomation {
    StoppingAfterCreation(SpreadsheetAutomation& inner, const fs::path& home) : inner(inner), home(home) {}
    Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override { return inner.CreateGlobal(); }
    Expected<std::unique_ptr<Application>> CreateApplication() override {
      Expected<std::unique_ptr<Application>> app = inner.CreateApplication();
      for (const pid_t pid : ProcessesWithHome(home)) ::kill(pid, SIGSTOP);
      stoppedAt = Clock::now();
      stopped = true;
      return app;
    }
    SpreadsheetAutomation& inner;
    fs::path home;
    Clock::time_point stoppedAt;
    std::atomic<bool> stopped{false};
  };

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  struct Case {
    const char* what;
    std::chrono::milliseconds callTimeout;
    bool endRequested;
    std::chrono::seconds endsWithin;
  };
  const std::vector<Case> cases = {
      {"no sign of life for the call's bound", 3s, false, 20s},
      {"an end requested while the office is stuck", 600s, true, 10s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.pipeName = "spc_test_hang_" + std::to_string(::getpid());
    options.callTimeout = c.callTimeout;
    options.endRequest = ends[0];
    std::thread requester;
    {
      const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
      StoppingAfterCreation stopping(*automation, own.home);
      if (c.endRequested) {
        requester = std::thread([&] {
          while (!stopping.stopped) std::this_thread::sleep_for(20ms);
          std::this_thread::sleep_for(2s);
          EXPECT_EQ(::write(ends[1], "x", 1), 1);
        });
      }
      LauncherRun run(book, stopping);
      EXPECT_EQ(run.Run(), Outcome::kWorkbookNotOpened);
      EXPECT_TRUE(run.Shown(kNotOpenedMessage));
      EXPECT_LT(Clock::now() - stopping.stoppedAt, c.endsWithin);
      if (requester.joinable()) requester.join();
    }
    EXPECT_TRUE(ReadLines(desktop.log).empty()) << "a macro ran";
    EXPECT_EQ(ProcessesWithHome(own.home), std::vector<pid_t>{}) << "the stuck office was left behind";
    EXPECT_EQ(CheckPipe(options.pipeName), PipeState::kAbsent) << "its pipe was left behind";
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
                               "$' | tail -n 1) && xdotool windowfocus --sync \"$w\" key Return";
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
    // under way keeps the share from ending when asked.
    (void)std::system(("fusermount -u -z '" + mountpoint_.string() + "' 2>/dev/null").c_str());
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
// for it, and the workbook opens.
TEST(OfficeHang, AnOfficeReadingAWorkbookFromAStalledShareIsWaitedFor) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse: a share cannot be made";
  OwnDesktop desktop;
  ASSERT_TRUE(desktop.x.running()) << "Xvfb did not start";
  const OwnHome& own = desktop.own;
  Options options;
  options.pipeName = "spc_test_share_" + std::to_string(::getpid());
  options.callTimeout = 5s;
  constexpr auto kStall = 15s;
  const fs::path server = ShareServer(own);
  const StallingShare share(server, own.dir.path() / "share", "carte.xls", kStall);
  ASSERT_TRUE(share.ready()) << "the share was not mounted";
  const auto start = Clock::now();
  {
    const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options);
    LauncherRun run(own.dir.path() / "share" / "carte.xls", *automation);
    EXPECT_EQ(run.Run(), Outcome::kHandedOver);
  }
  EXPECT_GE(Clock::now() - start, kStall) << "the office's read did not wait on the share";
  EXPECT_EQ(ReadLines(desktop.log), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
  EXPECT_FALSE(ProcessesWithHome(own.home).empty()) << "the office holding the workbook was ended";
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
    options.endRequest = ends[0];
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

// The office goes away under the launcher's connection (it crashes, its user
// ends it): what the launcher asks next fails with a status, and neither a
// write to the dead connection (SIGPIPE) nor anything else ends the process.
TEST(OfficeDeath, AnOfficeEndedUnderTheConnectionGivesFailuresNotASignal) {
  XServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  OwnHome own;
  const fs::path& home = own.home;
  const TempDir& dir = own.dir;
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
