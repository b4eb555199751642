// What the LibreOffice tests need around a real office: an X server of their
// own, a throwaway home (and so office profile), the processes started there
// ended by pid, and a look into the office over UNO.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/recording_platform.h"
#include "launcher/form3.h"
#include "platform/libreoffice/libreoffice_automation.h"
#include "platform/libreoffice/office_session.h"
#include "platform/office_questions.h"
#include "temp_folder.h"

namespace spc::libreoffice::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using css::uno::Reference;

// Xvfb on the first free display, ended by pid when destroyed.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Starts soffice with `arguments` in a session of its own, its output going
// to `log`: what an office says when it dies (a fatal signal, a lost
// display) is kept for the test's report. -1 when it cannot be started.
pid_t StartOfficeWithLog(const std::vector<std::string>& arguments, const std::filesystem::path& log);

// The last `max_bytes` of a file; empty when it does not exist.
std::string Tail(const std::filesystem::path& file, std::size_t max_bytes);

// Pids of the processes whose environment has HOME=`home`: the offices
// started for a test's throwaway profile.
std::vector<pid_t> ProcessesWithHome(const std::filesystem::path& home);
// Kills them by pid, waits (bounded) until they are gone, and removes the
// pipe sockets they had bound, which a killed office leaves behind.
void KillProcessesWithHome(const std::filesystem::path& home);
// Removes the current user's office pipe sockets on which nothing listens any
// more: those of offices that died before they could be ended (their X
// server gone with a killed test, say).
void RemoveStaleOfficeSockets();

// Ends the processes with HOME=`home` and removes `folder` once this process
// has ended, however it ends (a crash, a kill at a timeout): a helper process
// of its own session waits for that.
void CleanUpAfterExit(const std::filesystem::path& home, const std::filesystem::path& folder);

// Pids of the processes whose command line or environment contains `text`.
std::vector<pid_t> ProcessesMentioning(const std::string& text);

// Lines of a text file; none when it does not exist.
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// The fixture workbooks made by make_fixtures.
std::filesystem::path Fixture(const std::string& name);

// A Unix socket bound at `path` and listening, which accepts every
// connection and closes it at once, counting them; removed when destroyed.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path);
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool listening() const { return fd_ >= 0; }
  int Accepted() const { return accepted_.load(); }

 private:
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// A look into the office over a connection of the test's own.
class OfficeProbe {
 public:
  // Reaches the office on the options' pipe; one attempt, or, with a
  // patience, attempts until it answers or the patience has passed (an office
  // under load, or busy with another connection, may not answer a new one at
  // once).
  explicit OfficeProbe(const Options& options, std::chrono::milliseconds patience = std::chrono::milliseconds::zero());
  bool connected() const { return session_ != nullptr; }

  // Loads the file into the office, as its user would (no macros run);
  // empty when it cannot.
  css::uno::Reference<css::frame::XModel> Load(const std::filesystem::path& path);
  // Saves the document where it was loaded from, in its format, as its
  // user's Save does; then closes it. False when either fails.
  bool SaveAndClose(const css::uno::Reference<css::frame::XModel>& document);
  // The open document whose file is `path`: an empty reference when the
  // office answered and has no such document, nothing when the office could
  // not be asked (no connection, or it did not answer).
  std::optional<css::uno::Reference<css::frame::XModel>> Document(const std::filesystem::path& path);
  // The text of a cell of the document's first sheet.
  std::string CellText(const css::uno::Reference<css::frame::XModel>& document, int column, int row);
  bool WindowVisible(const css::uno::Reference<css::frame::XModel>& document);
  // Hides the document's window, as iconifying it or moving it to another
  // workspace takes it from the user's sight; true when it is hidden.
  bool HideWindow(const css::uno::Reference<css::frame::XModel>& document);
  // Titles of the office's visible top windows that belong to no document
  // frame: dialogs and message boxes.
  std::vector<std::string> VisibleDialogs();
  // The path of the document's file.
  std::filesystem::path PathOf(const css::uno::Reference<css::frame::XModel>& document);
  // The office's recent documents (their URLs), as its File menu lists
  // them; "<office did not answer>" when it could not be asked.
  std::vector<std::string> RecentDocuments();

 private:
  std::shared_ptr<OfficeSession> session_;
};

// Checks of a probe's look for the document of `path`, which fail saying
// whether the office did not answer or the document was (not) there. IsOpen
// puts the document in `document` when given.
::testing::AssertionResult IsOpen(OfficeProbe& probe, const std::filesystem::path& path,
                                  css::uno::Reference<css::frame::XModel>* document = nullptr);
::testing::AssertionResult IsNotOpen(OfficeProbe& probe, const std::filesystem::path& path);

// The messages the launcher shows, as the recording toolkit records them.
inline constexpr char kNotOpenedMessage[] = "MessageBox Désolé , le classeur n'a pas pu être ouvert . | 0 | telvo";
inline constexpr char kNotStartedMessage[] = "MessageBox Désolé , le tableur n'a pas pu être démarré . | 0 | telvo";
inline constexpr char kBusyMessage[] =
    "MessageBox Désolé , le tableur est resté occupé : le classeur lui est laissé en l'état . | 0 | telvo";
// How long a probe asks again for a connection to an office that should be
// there: on a busy machine an office may not answer a new one at once.
inline constexpr std::chrono::seconds kProbePatience{30};

// One run of the launcher, from the dialog on, with `choice` picked: Form3 on
// the recording toolkit and Open dialog, with the real directory search and
// the spreadsheet automation given.
struct LauncherRun : spc::testing::RecordingPlatform {
  LauncherRun(const std::filesystem::path& choice, SpreadsheetAutomation& automation);
  Outcome Run();
  bool Shown(const std::string& message) const { return recorder.Called(message); }

  Services office_services;
  Form3 office_form;
};

void SetEnv(const char* name, const std::string& value);

// The desktop of a test's own X server, where an office that loads nothing
// for its user (started with --nodefault) asks nothing and shows no window.
struct DesktopWithoutOfficeWindows final : OfficeQuestions {
  bool Asking(pid_t) override { return false; }
  std::optional<bool> AsksItsUser(pid_t) override { return std::nullopt; }
};

// A folder for a test of its own, whose offices (found by their HOME) are
// ended and whose folder is removed however the test ends, with HOME
// pointing into it meanwhile.
struct OwnHome {
  OwnHome();
  ~OwnHome();
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;
  // An executable shell script in the folder.
  std::string Script(const char* name, const std::string& body) const;

  TempFolder dir{"spc-lo"};
  std::filesystem::path home;
  std::string saved;
};

// An X server and a home of a test's own, with DISPLAY and the macros' log
// pointing at them while it lives. The X server comes first: it is no
// process of the test's home, and it outlives the offices that the home's
// clean-up ends.
struct OwnDesktop {
  OwnDesktop();
  ~OwnDesktop();
  OwnDesktop(const OwnDesktop&) = delete;
  OwnDesktop& operator=(const OwnDesktop&) = delete;

  XServer x;
  OwnHome own;
  std::filesystem::path log = own.dir.path() / "macros.log";
  std::string saved_display;
};

}  // namespace spc::libreoffice::testing
