/*
 * Test support for driving a real office process: it starts a private Xvfb display and soffice
 * with its output sent to a log. It finds and kills processes by the HOME in their environment and
 * removes leftover OSL_PIPE sockets, both at once and from a helper that waits for the test
 * process to exit. OfficeProbe connects to a running office by pipe name to inspect documents,
 * cells, windows, the recent list and dialogs, running calls that touch windows on the office's
 * main thread. OwnHome and OwnDesktop swap HOME and DISPLAY for a test's lifetime and restore them
 * in their destructors.
 */
#include "office_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <osl/file.hxx>
#include <thread>

#include "platform/office_host/office_process.h"
#include "platform/posix/dir_search.h"
#include "support/utf.h"

namespace spc::libreoffice::testing {

namespace fs = std::filesystem;
namespace uno = css::uno;
using rtl::OUString;
using uno::Reference;
using uno::UNO_QUERY;

namespace {

// The launcher's diagnostics on in every test of these programs (unless the
// environment says otherwise): a failed test's output then names the call
// into the office that failed, and why. Set before any test runs.
[[maybe_unused]] const bool kDiagnosticsOn = ::setenv("SPC_LAUNCHER_DEBUG", "1", /*overwrite=*/0) == 0;

// Builds the std::string from the C string of the UTF-8 OString, so the result ends at the first
// NUL character.
std::string Utf8(const OUString& text) { return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr(); }

// Reads the whole file as bytes; a file that cannot be opened, such as a /proc entry whose process
// has just exited, yields an empty string instead of throwing.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lists the numeric entries of /proc; if /proc cannot be opened, the error is absorbed into the
// error_code and the list is empty.
std::vector<pid_t> AllPids() {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    // Only all-digit names are process ids; entries such as "self" or "cpuinfo" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    // The test process is left out: under OwnHome it carries the same HOME, and
    // KillProcessesWithHome would otherwise kill the test itself.
    if (pid != ::getpid()) pids.push_back(pid);
  }
  return pids;
}

}  // namespace

// Starts Xvfb with -displayfd pointing at a pipe and reads the display number it writes there,
// waiting at most 30 seconds; if anything fails, display_ is not set.
XServer::XServer() {
  int fds[2];
  // Without a pipe there is no way to learn the display, so no server is started.
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // The X server ends with the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(fds[0]);
    // Xvfb's own output goes to /dev/null instead of mixing into the test's output.
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // The descriptor number is passed as text; the write end has no close-on-exec flag, so Xvfb
    // still holds it after exec.
    const std::string fd = std::to_string(fds[1]);
    // -noreset: an X server resets when its last client leaves, and closes
    // every connection made meanwhile. The office's first start in a fresh
    // profile runs two soffice.bin one after the other (the first exits to
    // restart): without it the second one, under load, either cannot open
    // the display or loses it later and dies in the middle of a test.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // A failed fork leaves pid_ negative, which the destructor skips.
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  char c;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  while (std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n == 1) {
      if (c == '\n') break;
      number += c;
    } else if (n == 0) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::close(fds[0]);
  // For example, Xvfb writing "99\n" gives ":99"; an empty number means timeout or failure.
  if (!number.empty()) display_ = ":" + number;
}

// SIGTERM and then a blocking waitpid, so no zombie Xvfb outlives the object.
XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Runs soffice with the given arguments and stdout and stderr appended to log. It returns the
// child's pid, or -1 if fork failed; a failed open or exec shows up as exit status 127.
pid_t StartOfficeWithLog(const std::vector<std::string>& arguments, const fs::path& log) {
  std::vector<std::string> storage{"soffice"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into storage, which lives until the child has called execvp.
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execvp("soffice", argv.data());
    ::_exit(127);
  }
  return pid;
}

// Keeps the last max_bytes bytes; for example, a 10-byte file with max_bytes 4 gives bytes 6 to 9,
// which may split a UTF-8 character.
std::string Tail(const fs::path& file, std::size_t max_bytes) {
  const std::string text = ReadFile(file);
  return text.size() <= max_bytes ? text : text.substr(text.size() - max_bytes);
}

// Splits each process's environ at NUL bytes and matches a whole entry against "HOME=<home>".
// Processes whose environ cannot be read give an empty string and never match.
std::vector<pid_t> ProcessesWithHome(const fs::path& home) {
  const std::string wanted = "HOME=" + home.string();
  std::vector<pid_t> found;
  for (const pid_t pid : AllPids()) {
    const std::string environment = ReadFile(fs::path("/proc") / std::to_string(pid) / "environ");
    std::size_t start = 0;
    while (start < environment.size()) {
      std::size_t end = environment.find('\0', start);
      if (end == std::string::npos) end = environment.size();
      // Compares the full entry, so HOME=/t/home2 does not match a wanted /t/home.
      if (environment.compare(start, end - start, wanted) == 0) {
        found.push_back(pid);
        break;
      }
      // Skips the NUL; a last entry with no NUL after it was handled by taking the string's end.
      start = end + 1;
    }
  }
  return found;
}

// Repeats find-and-kill every 100 ms for up to 15 seconds until no process with this HOME is left,
// so processes that appear between rounds are also caught. Afterwards it removes the sockets
// recorded from the killed processes and any other stale office sockets.
void KillProcessesWithHome(const fs::path& home) {
  std::vector<fs::path> sockets;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<pid_t> pids = ProcessesWithHome(home);
    if (pids.empty()) break;
    // A killed office leaves its pipes' sockets behind: noted before the kill.
    for (const std::string& socket : BoundPipeSockets(pids)) sockets.emplace_back(socket);
    for (const pid_t pid : pids) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, WNOHANG);  // reaps our own children
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::error_code ignored;
  // Errors are ignored because a socket may already be gone.
  for (const fs::path& socket : sockets) fs::remove(socket, ignored);
  RemoveStaleOfficeSockets();
}

// Looks in /tmp and /var/tmp for sockets named OSL_PIPE_<uid>_ and tries to connect to each one.
// Only ECONNREFUSED, meaning nothing listens, marks a socket for removal; any other failure keeps
// it.
void RemoveStaleOfficeSockets() {
  const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_";
  std::error_code error;
  for (const char* folder : {"/tmp", "/var/tmp"}) {
    // The shared error_code makes a missing folder yield no entries instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0 || !entry.is_socket(error)) continue;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = entry.path().string();
      // sun_path must hold the path plus its NUL, so longer paths cannot be addressed and are left
      // alone.
      if (path.size() >= sizeof address.sun_path) continue;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      // Nobody listens on a socket whose office has died.
      const bool stale =
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
      ::close(fd);
      if (stale) fs::remove(entry.path(), error);
    }
  }
}

// Forks a helper in its own session that blocks until every write end of the pipe is closed. That
// happens when the test process exits, however it ends. The helper then kills processes with this
// HOME and deletes folder.
void CleanUpAfterExit(const fs::path& home, const fs::path& folder) {
  int fds[2];
  // Close-on-exec: only this process holds the writing end, so its end (and
  // no office's) is what the helper sees.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::close(fds[1]);
    char c;
    // Retries only a read interrupted by a signal; EOF or any other error ends the wait.
    while (::read(fds[0], &c, 1) != 0 && errno == EINTR) {
    }
    KillProcessesWithHome(home);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ::_exit(0);
  }
  ::close(fds[0]);
  // The writing end stays open for the life of this process.
}

// Matches a substring anywhere in a process's command line or environment, leaving out the test
// process itself.
std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  for (const pid_t pid : AllPids()) {
    const fs::path dir = fs::path("/proc") / std::to_string(pid);
    if (ReadFile(dir / "cmdline").find(text) != std::string::npos ||
        ReadFile(dir / "environ").find(text) != std::string::npos) {
      found.push_back(pid);
    }
  }
  return found;
}

// Drops a trailing carriage return so CRLF and LF files give the same lines; a missing file gives
// an empty vector.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// SPC_FIXTURE_DIR is fixed at compile time; the file's existence is not checked.
fs::path Fixture(const std::string& name) { return fs::path(SPC_FIXTURE_DIR) / name; }

// Binds and listens on a Unix socket at path, and a background thread accepts each connection,
// closes it at once and counts it in accepted_. If any step fails, there is no socket and no
// thread. A socket here accepts connections, so RemoveStaleOfficeSockets does not treat it as
// stale.
ListeningSocket::ListeningSocket(const std::string& path) : path_(path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that does not fit in sun_path leaves the object without a socket.
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      // The 50 ms timeout lets the loop notice stop_, so the destructor waits about that long at
      // most.
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++accepted_;
      ::close(client);
    }
  });
}

// The thread is stopped and joined before the descriptor is closed, so it never polls a closed or
// reused descriptor.
ListeningSocket::~ListeningSocket() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // The socket file is unlinked only when bind succeeded.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
}

// Turns path into a file URL and loads it into a new frame with macros never executed. It returns
// a null reference when there is no session, the path cannot be converted, an exception is thrown,
// the main-thread call fails, or the result is not an XModel.
Reference<css::frame::XModel> OfficeProbe::Load(const fs::path& path) {
  if (!session_) return {};
  try {
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(OUString::fromUtf8(path.string().c_str()), url) !=
        osl::FileBase::E_None) {
      return {};
    }
    // Macros off: a document with macros would otherwise ask about them.
    css::beans::PropertyValue no_macros;
    no_macros.Name = "MacroExecutionMode";
    no_macros.Value <<= css::document::MacroExecMode::NEVER_EXECUTE;
    // On the office's main thread, as the launcher loads: loading into a
    // visible frame from a thread of the remote bridge can deadlock the
    // office's GTK plugin on the clipboard.
    Reference<css::frame::XModel> model;
    const Status loaded = session_->OnMainThread("probe: loadComponentFromURL", [&]() -> Status {
      try {
        const Reference<css::frame::XComponentLoader> loader(session_->desktop(), UNO_QUERY);
        model.set(loader->loadComponentFromURL(url, "_blank", 0,
                                               css::uno::Sequence<css::beans::PropertyValue>(&no_macros, 1)),
                  UNO_QUERY);
      } catch (const uno::Exception&) {
      }
      // kOk even after an exception; the caller tells failure apart by the model staying null.
      return kOk;
    });
    return loaded.ok() ? model : Reference<css::frame::XModel>();
  } catch (const uno::Exception&) {
    return {};
  }
}

// Stores the document to its own URL and then closes it, on the office's main thread; store must
// come first because a closed model cannot be stored. It returns true only if both steps ran and
// the main-thread call reported success.
bool OfficeProbe::SaveAndClose(const Reference<css::frame::XModel>& document) {
  if (!session_) return false;
  bool done = false;
  const Status asked = session_->OnMainThread("probe: store and close", [&]() -> Status {
    try {
      const Reference<css::frame::XStorable> storable(document, uno::UNO_QUERY_THROW);
      storable->store();
      const Reference<css::util::XCloseable> closeable(document, uno::UNO_QUERY_THROW);
      closeable->close(true);
      done = true;
    } catch (const uno::Exception&) {
    }
    return kOk;
  });
  return asked.ok() && done;
}

// Retries Connect every 200 ms until patience runs out; for example, 1 s of patience gives about
// six attempts. On timeout session_ stays empty, and every method reports that there is no
// connection.
OfficeProbe::OfficeProbe(const Options& options, std::chrono::milliseconds patience) {
  // The probe only looks: it reaches the office the test started or none.
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    Expected<std::shared_ptr<OfficeSession>> session = OfficeSession::Connect(options.pipeName);
    if (session) {
      session_ = *session;
      return;
    }
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// Returns one of three results: nullopt when the office did not answer, a null reference when no
// open model's file path equals path exactly (paths are not canonicalised), and the model
// otherwise.
std::optional<Reference<css::frame::XModel>> OfficeProbe::Document(const fs::path& path) {
  if (!session_) return std::nullopt;
  try {
    const Reference<css::container::XEnumerationAccess> components(session_->desktop()->getComponents());
    const Reference<css::container::XEnumeration> all = components->createEnumeration();
    while (all->hasMoreElements()) {
      const Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
      if (model.is() && PathOf(model) == path) return model;
    }
  } catch (const uno::Exception&) {
    return std::nullopt;
  }
  return Reference<css::frame::XModel>();
}

::testing::AssertionResult IsOpen(OfficeProbe& probe, const fs::path& path, Reference<css::frame::XModel>* document) {
  // Turns the probe's three results into a gtest result and, when asked, hands back the found
  // document.
  const std::optional<Reference<css::frame::XModel>> found = probe.Document(path);
  if (!found) return ::testing::AssertionFailure() << "the office did not answer the probe";
  if (!found->is()) return ::testing::AssertionFailure() << path << " is not open in the office";
  if (document != nullptr) *document = *found;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsNotOpen(OfficeProbe& probe, const fs::path& path) {
  // An office that does not answer counts as a failure, so a dead office cannot make this pass.
  const std::optional<Reference<css::frame::XModel>> found = probe.Document(path);
  if (!found) return ::testing::AssertionFailure() << "the office did not answer the probe";
  if (found->is()) return ::testing::AssertionFailure() << path << " is open in the office";
  return ::testing::AssertionSuccess();
}

// A URL that is not a file URL, or an exception, gives an empty path, which matches no real
// document.
fs::path OfficeProbe::PathOf(const Reference<css::frame::XModel>& document) {
  try {
    OUString system_path;
    if (osl::FileBase::getSystemPathFromFileURL(document->getURL(), system_path) == osl::FileBase::E_None) {
      return fs::path(Utf8(system_path));
    }
  } catch (const uno::Exception&) {
  }
  return {};
}

// Reads from the first sheet with zero-based column and row, so (1, 2) is B3. getFormula gives a
// formula's text, or the plain content otherwise; office exceptions become "<no cell>".
std::string OfficeProbe::CellText(const Reference<css::frame::XModel>& document, int column, int row) {
  try {
    const Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY);
    const Reference<css::container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY);
    const Reference<css::table::XCellRange> first(sheets->getByIndex(0), UNO_QUERY);
    return Utf8(first->getCellByPosition(column, row)->getFormula());
  } catch (const uno::Exception&) {
    return "<no cell>";
  }
}

// Only reads the window's state, and does so from the calling thread instead of the main thread.
bool OfficeProbe::WindowVisible(const Reference<css::frame::XModel>& document) {
  try {
    const Reference<css::awt::XWindow2> window(document->getCurrentController()->getFrame()->getContainerWindow(),
                                               UNO_QUERY);
    return window.is() && window->isVisible();
  } catch (const uno::Exception&) {
    return false;
  }
}

// Returns true only if the window reports itself invisible after setVisible(false); the
// main-thread call's Status is ignored, so its failure also shows as false.
bool OfficeProbe::HideWindow(const Reference<css::frame::XModel>& document) {
  if (!session_ || !document.is()) return false;
  bool hidden = false;
  (void)session_->OnMainThread("probe: hiding a window", [&]() -> Status {
    try {
      const Reference<css::awt::XWindow2> window(document->getCurrentController()->getFrame()->getContainerWindow(),
                                                 UNO_QUERY);
      if (window.is()) {
        window->setVisible(false);
        hidden = !window->isVisible();
      }
    } catch (const uno::Exception&) {
    }
    return kOk;
  });
  return hidden;
}

// Lists the entry names under Histories/PickList/ItemList of the office configuration. A missing
// node gives an empty list, and marker strings show whether there was no connection or the office
// threw.
std::vector<std::string> OfficeProbe::RecentDocuments() {
  if (!session_) return {"<no connection>"};
  std::vector<std::string> recent;
  try {
    const Reference<css::lang::XMultiServiceFactory> provider(
        session_->context()->getServiceManager()->createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", session_->context()),
        uno::UNO_QUERY_THROW);
    css::beans::PropertyValue path;
    path.Name = "nodepath";
    path.Value <<= rtl::OUString("/org.openoffice.Office.Histories/Histories");
    const uno::Any argument(path);
    const Reference<css::container::XNameAccess> histories(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                              uno::Sequence<uno::Any>(&argument, 1)),
        uno::UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pickList;
    histories->getByName("PickList") >>= pickList;
    Reference<css::container::XNameAccess> items;
    if (pickList.is()) pickList->getByName("ItemList") >>= items;
    if (items.is()) {
      for (const rtl::OUString& url : items->getElementNames()) recent.push_back(Utf8(url));
    }
  } catch (const uno::Exception&) {
    recent.push_back("<office did not answer>");
  }
  return recent;
}

// Collects the container windows of every desktop frame, then walks the toolkit's top windows,
// skipping invisible ones and those that are frame windows. Each remaining window is reported by
// its dialog title, or as "<untitled window>".
std::vector<std::string> OfficeProbe::VisibleDialogs() {
  std::vector<std::string> dialogs;
  if (!session_) return {"<no connection>"};
  try {
    std::vector<Reference<uno::XInterface>> frame_windows;
    const Reference<css::container::XIndexAccess> frames(session_->desktop()->getFrames(), UNO_QUERY);
    for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
      const Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
      if (frame.is()) frame_windows.emplace_back(frame->getContainerWindow(), UNO_QUERY);
    }
    const Reference<css::awt::XExtendedToolkit> toolkit(css::awt::Toolkit::create(session_->context()), UNO_QUERY);
    // Marked deprecated in favour of accessibility, but still the one place
    // that lists every top window of the office, dialogs included.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const sal_Int32 count = toolkit->getTopWindowCount();
    for (sal_Int32 i = 0; i < count; ++i) {
      const Reference<css::awt::XTopWindow> top = toolkit->getTopWindow(i);
#pragma GCC diagnostic pop
      const Reference<css::awt::XWindow2> window(top, UNO_QUERY);
      if (!window.is() || !window->isVisible()) continue;
      const Reference<uno::XInterface> identity(top, UNO_QUERY);
      bool is_frame = false;
      for (const Reference<uno::XInterface>& frame_window : frame_windows)
        is_frame = is_frame || frame_window == identity;
      if (is_frame) continue;
      const Reference<css::awt::XDialog> dialog(top, UNO_QUERY);
      dialogs.push_back(dialog.is() ? Utf8(dialog->getTitle()) : "<untitled window>");
    }
  } catch (const uno::Exception&) {
    dialogs.push_back("<office did not answer>");
  }
  return dialogs;
}

// Connects the test's toolkit, dialog, automation and global objects to the form, sets the answer
// the open dialog will give in advance, and uses the real POSIX directory search.
LauncherRun::LauncherRun(const fs::path& choice, SpreadsheetAutomation& automation)
    : office_services{toolkit, dialog, automation, global}, office_form{office_services} {
  openDialog.choice = FromUtf8(choice.string());
  system.directorySearch = [](const std::u16string& path, std::int32_t attributes) {
    return posix::DirectorySearch(path, attributes);
  };
}

// Runs the whole form load and returns the outcome it reached.
Outcome LauncherRun::Run() {
  office_form.Load();
  return office_form.outcome();
}

void SetEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

// Arranges the cleanup at exit before switching HOME, so even a killed test leaves no office
// running with this HOME and no temporary folder.
OwnHome::OwnHome() : home(dir.path() / "home"), saved(std::getenv("HOME") ? std::getenv("HOME") : "") {
  fs::create_directories(home);
  CleanUpAfterExit(home, dir.path());
  SetEnv("HOME", home.string());
}

// Kills processes started under this HOME while the test was alive, then restores the previous
// HOME.
OwnHome::~OwnHome() {
  KillProcessesWithHome(home);
  SetEnv("HOME", saved);
}

// Writes a /bin/sh script into the temporary folder, makes it owner-only read, write and execute,
// and returns its path.
std::string OwnHome::Script(const char* name, const std::string& body) const {
  const fs::path file = dir.path() / name;
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(file, fs::perms::owner_all);
  return file.string();
}

// The Xvfb member is already running when this body executes, so DISPLAY points at the private
// server; SPC_MACRO_LOG points at the log member.
OwnDesktop::OwnDesktop() : saved_display(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
  SetEnv("DISPLAY", x.display());
  SetEnv("SPC_MACRO_LOG", log.string());
}

// Only DISPLAY is restored; SPC_MACRO_LOG stays set.
OwnDesktop::~OwnDesktop() { SetEnv("DISPLAY", saved_display); }

}  // namespace spc::libreoffice::testing
