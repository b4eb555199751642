// The workbooks the launcher hands to a real Calc, one office for the suite
// (GUI mode under an Xvfb of the suite's own, a throwaway home, its own pipe),
// and every process started there ended by pid when the suite ends. Form3
// runs on the recording toolkit and Open dialog of the core tests, with the
// real directory search and spreadsheet automation, so each run goes from the
// choice of the file to the outcome the process would exit with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/util/XCloseable.hpp>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/form3.h"
#include "office_harness.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/office_host/office_pipe.h"
#include "platform/office_host/office_process.h"
#include "support/utf.h"
#include "workbook_password.h"

namespace spc::libreoffice::testing {
namespace {

// Longer than any load of these small workbooks, shorter than the test's own
// timeout: an operation that takes this long is hanging on something.
constexpr auto kHang = 60s;
constexpr auto kWatchdog = 120s;

class Office : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempFolder>("spc-lo");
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
      // Asked from this process: the launcher's diagnostics above name why
      // a connection failed (the office, or this process's own bridges).
      std::cerr << "\na connection from this process to the launcher's pipe: "
                << (OfficeProbe(options_).connected() ? "made" : "not made") << "\noffice output ("
                << office_log_.string() << "):\n"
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
  static inline std::unique_ptr<TempFolder> dir_;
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
    EXPECT_EQ(ProcessesMentioning(test_workbook::kPassword), std::vector<pid_t>{});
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

// While the user is still in the Open dialog, the workbook it names is
// loaded, hidden and with its macros off: the one chosen then only has to
// show. One named and not chosen leaves nothing: no document, no lock file,
// no recent-documents entry, no macro run.
TEST_F(Office, AWorkbookLoadedWhileTheUserChoosesIsKeptOnlyWhenChosen) {
  Options options = options_;
  options.preloadPassword = std::u16string(test_workbook::kPassword16);
  const fs::path named = dir_->path() / "named ahead.xls";
  const fs::path chosen = dir_->path() / "chosen.xls";
  fs::copy_file(Fixture("protected.xls"), named, fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture("protected-rc4.xls"), chosen, fs::copy_options::overwrite_existing);
  fs::remove(log_);
  const auto lockFileOf = [](const fs::path& workbook) {
    return workbook.parent_path() / (".~lock." + workbook.filename().string() + "#");
  };
  // The test's looks into the office are made once the launcher has gone:
  // one made while it runs may be handed the launcher's own proxies of the
  // office's objects (same objects, same process), which die with its
  // connection. Meanwhile the office's lock file of a workbook tells that the
  // office holds it.
  std::unique_ptr<OfficeProbe> probe;
  const auto lookAfresh = [&] {
    probe.reset();
    probe = std::make_unique<OfficeProbe>(options, kProbePatience);
  };
  // The dialog names `path` a few times a second until the office holds
  // `awaited` (its workbook loaded ahead), or no longer holds it (`gone`).
  const auto nameUntil = [&](OfficeAutomation& automation, const fs::path& path, const fs::path& awaited,
                             bool gone) -> ::testing::AssertionResult {
    const auto deadline = Clock::now() + kHang;
    while (Clock::now() < deadline) {
      automation.Prepare(path.u16string());
      if (fs::exists(lockFileOf(awaited)) != gone) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << awaited << (gone ? " stayed open" : " was not loaded");
  };
  const auto recentNamesIt = [&](const fs::path& workbook) {
    for (const std::string& url : probe->RecentDocuments()) {
      if (url.find(workbook.filename().string().substr(0, 5)) != std::string::npos) return true;
    }
    return false;
  };

  {
    SCOPED_TRACE("named, then another named and chosen");
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      ASSERT_TRUE(nameUntil(*automation, named, named, false));
      EXPECT_EQ(Macros(), std::vector<std::string>{}) << "a macro ran before the choice";
      // The user moves on to another file: the first goes while they choose.
      ASSERT_TRUE(nameUntil(*automation, chosen, named, true));
      LauncherRun run(chosen, *automation);
      EXPECT_EQ(run.Run(), Outcome::kHandedOver);
    }
    lookAfresh();
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    EXPECT_TRUE(IsNotOpen(*probe, named));
    EXPECT_FALSE(fs::exists(lockFileOf(named))) << "the office's lock file of a workbook not chosen was left";
    Reference<css::frame::XModel> document;
    ASSERT_TRUE(IsOpen(*probe, chosen, &document));
    EXPECT_TRUE(probe->WindowVisible(document));
  }
  {
    // The choice comes while the load of the file named first has not ended:
    // the office is held (stopped) from before that load is handed to it
    // until a second after the choice. The chosen open is not held up by
    // the launcher for that load, and what the load loads is closed after it
    // all the same.
    SCOPED_TRACE("named, another chosen while the first still loads");
    fs::remove(log_);
    const fs::path chosenAtOnce = dir_->path() / "chosen at once.xls";
    fs::copy_file(Fixture("protected-rc4.xls"), chosenAtOnce, fs::copy_options::overwrite_existing);
    {
      // The launcher's statements up to the open, made while the office
      // runs; Workbooks.Open is the choice.
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      Expected<std::unique_ptr<Application>> app = automation->CreateApplication();
      ASSERT_TRUE(app.ok());
      ASSERT_TRUE((*app)->PutVisible(kLocaleEnglishUS, kVariantTrue).ok());
      Expected<std::unique_ptr<Workbooks>> workbooks = (*app)->GetWorkbooks();
      ASSERT_TRUE(workbooks.ok());
      const std::vector<pid_t> offices = ProcessesWithHome(home_);
      ASSERT_FALSE(offices.empty());
      for (const pid_t pid : offices) ::kill(pid, SIGSTOP);
      std::thread resume([&offices] {
        std::this_thread::sleep_for(1s);
        for (const pid_t pid : offices) ::kill(pid, SIGCONT);
      });
      // Read, then its load handed to the office, which holds it.
      for (const auto until = Clock::now() + 400ms; Clock::now() < until;) {
        automation->Prepare(named.u16string());
        std::this_thread::sleep_for(20ms);
      }
      OpenOptions open;
      open.fill(Variant::Omitted());
      open[kOpenPassword] = Variant::String(std::u16string(test_workbook::kPassword16));
      Expected<std::unique_ptr<Workbook>> opened =
          (*workbooks)->Open(FromUtf8(chosenAtOnce.string()), open, kLocaleEnglishUS);
      resume.join();
      ASSERT_TRUE(opened.ok()) << opened.status().call() << ": " << opened.status().detail();
      EXPECT_TRUE((*opened)->RunAutoMacros(1, kLocaleEnglishUS).ok());
    }
    lookAfresh();
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    EXPECT_TRUE(IsNotOpen(*probe, named));
    EXPECT_FALSE(fs::exists(lockFileOf(named))) << "the office's lock file of a workbook not chosen was left";
    Reference<css::frame::XModel> document;
    ASSERT_TRUE(IsOpen(*probe, chosenAtOnce, &document));
    EXPECT_TRUE(probe->WindowVisible(document));
  }
  {
    SCOPED_TRACE("named, then nothing chosen");
    fs::remove(log_);
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      ASSERT_TRUE(nameUntil(*automation, named, named, false));
    }  // the dialog cancelled: the run ends
    lookAfresh();
    EXPECT_TRUE(IsNotOpen(*probe, named));
    EXPECT_FALSE(fs::exists(lockFileOf(named)));
    EXPECT_EQ(Macros(), std::vector<std::string>{});
    EXPECT_FALSE(recentNamesIt(named)) << "a workbook never chosen is among the recent documents";
    // Where a workbook its user opens and closes is listed.
    const fs::path byHand = dir_->path() / "opened by hand.xls";
    fs::copy_file(Fixture("unprotected.xls"), byHand, fs::copy_options::overwrite_existing);
    const Reference<css::frame::XModel> opened = probe->Load(byHand);
    ASSERT_TRUE(opened.is());
    Reference<css::util::XCloseable>(opened, css::uno::UNO_QUERY_THROW)->close(true);
    EXPECT_TRUE(recentNamesIt(byHand)) << "the office lists no recent document";
  }
  {
    SCOPED_TRACE("files that are not the launcher's own workbooks, named for a while: never loaded");
    const fs::path plain = dir_->path() / "a colleague's.xls";
    const fs::path other = dir_->path() / "another password.xls";
    const fs::path text = dir_->path() / "notes.xls";
    fs::copy_file(Fixture("unprotected.xls"), plain, fs::copy_options::overwrite_existing);
    fs::copy_file(Fixture("other-password.xls"), other, fs::copy_options::overwrite_existing);
    std::ofstream(text) << "Ligne 3;moyenne;12.5\n";
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      // The office is up and loads ahead: a workbook of the launcher's is.
      ASSERT_TRUE(nameUntil(*automation, named, named, false));
      for (const fs::path& file : {plain, other, text}) {
        SCOPED_TRACE(file.filename().string());
        // Named for two seconds, many times what a load ahead takes.
        bool locked = false;
        for (const auto until = Clock::now() + 2s; Clock::now() < until;) {
          automation->Prepare(file.u16string());
          locked = locked || fs::exists(lockFileOf(file));
          std::this_thread::sleep_for(50ms);
        }
        EXPECT_FALSE(locked) << "the office loaded a file the user never chose";
      }
    }  // the dialog cancelled
    EXPECT_FALSE(fs::exists(lockFileOf(named)));
  }
  {
    SCOPED_TRACE("named, then the launcher ended by a signal");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Options ending = options;
    ending.end = posix::EndRequest(ends[0]);
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(ending);
      ASSERT_TRUE(nameUntil(*automation, named, named, false));
      ASSERT_EQ(::write(ends[1], "x", 1), 1);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    lookAfresh();
    EXPECT_TRUE(IsNotOpen(*probe, named)) << "a workbook loaded ahead was left in the office";
    EXPECT_FALSE(fs::exists(lockFileOf(named)));
  }
  {
    SCOPED_TRACE("named and chosen: shown, its open macros once each");
    {
      const std::unique_ptr<OfficeAutomation> automation = MakeAutomation(options);
      ASSERT_TRUE(nameUntil(*automation, named, named, false));
      LauncherRun run(named, *automation);
      EXPECT_EQ(run.Run(), Outcome::kHandedOver);
    }
    lookAfresh();
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Macros(), (std::vector<std::string>{"Workbook_Open", "Auto_Open"}));
    Reference<css::frame::XModel> document;
    ASSERT_TRUE(IsOpen(*probe, named, &document));
    EXPECT_TRUE(probe->WindowVisible(document));
    EXPECT_EQ(probe->CellText(document, 0, 0), "Auto_Open ran");
  }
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
  // One automation for every run, so that no bridge of this process is
  // disposed between them. UNO shares the proxies of a remote object among
  // all the bridges of a process: a connection made right after a dispose
  // may be handed the disposed bridge's proxies while something still holds
  // them ("Binary URP bridge already disposed"), which a launcher, one run
  // per process, never meets.
  const std::unique_ptr<SpreadsheetAutomation> automation = MakeAutomation(options_);
  for (const char* fixture : {"protected.xls", "protected-rc4.xls"}) {
    SCOPED_TRACE(fixture);
    const fs::path workbook = dir_->path() / "saved" / fixture;
    fs::create_directories(workbook.parent_path());
    fs::copy_file(Fixture(fixture), workbook);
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

}  // namespace
}  // namespace spc::libreoffice::testing
