#include "platform/office_host/office_activity.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/posix/linux_proc.h"

namespace spc::libreoffice {

namespace {

// Whether the thread whose /proc folder is `folder` waits for an answer of
// a file system served by a program (FUSE: sshfs, GNOME's gvfs, a share
// mounted by the desktop). The kernel waits for such answers in an
// interruptible sleep, not in the uninterruptible one of its own network
// file systems (NFS, CIFS); where it waits tells.
bool WaitsOnUserSpaceFileSystem(const std::string& folder) {
  std::ifstream file(folder + "/wchan");
  std::string where;
  std::getline(file, where);
  return where == "request_wait_answer" || where.rfind("fuse_", 0) == 0;
}

// The processor time the thread whose /proc folder is `folder` has spent:
// to the nanosecond from its schedstat line, else to the clock tick from
// its stat line (utime and stime, fields 14 and 15). A macro that sleeps
// between its steps spends a few milliseconds a second, which ticks of
// 10 ms tell only roughly.
std::optional<std::chrono::nanoseconds> ThreadTime(const std::string& folder) {
  {
    std::ifstream schedstat(folder + "/schedstat");
    unsigned long long nanoseconds = 0;
    if (schedstat >> nanoseconds) return std::chrono::nanoseconds(nanoseconds);
  }
  const std::optional<std::string> stat = posix::StatFields(folder + "/stat");
  if (!stat) return std::nullopt;
  std::istringstream fields(*stat);
  std::string field;
  unsigned long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15) ticks += std::strtoull(field.c_str(), nullptr, 10);
  }
  return std::chrono::nanoseconds(ticks * 1000000000ULL / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)));
}

}  // namespace

std::optional<pid_t> ListenerOf(const std::string& socketPath) {
  for (const posix::BoundSocket& socket : posix::BoundUnixSockets()) {
    if (!socket.listening || socket.path != socketPath) continue;
    // Only the user's own processes can be looked into: the others' hold no
    // socket that can be read.
    for (const pid_t pid : posix::IdsIn("/proc")) {
      if (posix::SocketInodes(pid).count(socket.inode) != 0) return pid;
    }
  }
  return std::nullopt;
}

// The office's reads and writes are told by inotify on the regular files it
// holds open. Its file positions do not tell them: the office reads and
// writes at given positions (pread, pwrite), which move none. Nor do the
// byte counts of /proc/PID/io (rchar, wchar): they count every byte the
// process moves through its pipes, event counters and X connection too,
// its main loop's own traffic, which flows while a macro sleeps in a loop
// and while the launcher's probes are answered, so that a loop that neither
// reads nor writes would seem to progress for ever. inotify tells of reads
// and writes of the file whoever makes them; during a call into the
// office, that is the office. A file opened and closed between two looks
// is not seen: a load keeps its file open for as long as it reads it.
ProcessActivity::ProcessActivity(pid_t pid)
    : pid_(pid), watcher_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), last_(Read()) {
  WatchOpenFiles();
}

ProcessActivity::~ProcessActivity() {
  if (watcher_ >= 0) ::close(watcher_);
}

void ProcessActivity::WatchOpenFiles() {
  if (watcher_ < 0) return;
  const std::string folder = "/proc/" + std::to_string(pid_) + "/fd";
  for (const pid_t descriptor : posix::IdsIn(folder)) {
    const std::string link = folder + "/" + std::to_string(descriptor);
    char target[512];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 || target[0] != '/') continue;
    const std::string_view path(target, static_cast<std::size_t>(length));
    if (path.starts_with("/dev/") || path.starts_with("/proc/") || path.starts_with("/sys/")) continue;
    struct stat status = {};
    if (::stat(link.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // The watch is on the file the descriptor holds, also one removed
    // meanwhile; a file watched already is left as it is.
    ::inotify_add_watch(watcher_, link.c_str(), IN_ACCESS | IN_MODIFY);
  }
}

bool ProcessActivity::FilesTouched() {
  if (watcher_ < 0) return false;
  bool touched = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(watcher_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // Too many to keep: there were reads or writes.
      if ((event.mask & (IN_ACCESS | IN_MODIFY | IN_Q_OVERFLOW)) != 0) touched = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return touched;
}

std::optional<ProcessActivity::Reading> ProcessActivity::Read() const {
  const std::string task = "/proc/" + std::to_string(pid_) + "/task";
  const std::optional<std::chrono::nanoseconds> mainThreadTime = ThreadTime(task + "/" + std::to_string(pid_));
  if (!mainThreadTime) return std::nullopt;
  Reading reading;
  reading.mainThreadTime = *mainThreadTime;
  for (const pid_t thread : posix::IdsIn(task)) {
    const std::string folder = task + "/" + std::to_string(thread);
    const std::optional<std::string> stat = posix::StatFields(folder + "/stat");
    // " D ...": the state follows the name.
    const bool uninterruptible = stat && stat->size() > 1 && (*stat)[1] == 'D';
    if (uninterruptible || WaitsOnUserSpaceFileSystem(folder)) {
      reading.waitingOnFiles = true;
      break;
    }
  }
  return reading;
}

office::Work ProcessActivity::Look() {
  const bool touched = FilesTouched();
  WatchOpenFiles();
  const std::optional<Reading> now = Read();
  office::Work work;
  if (now) {
    work.waitingOnFiles = now->waitingOnFiles;
    work.progressed = touched;
    if (last_ && now->mainThreadTime > last_->mainThreadTime) {
      work.mainThreadTime =
          std::chrono::duration_cast<office::Clock::duration>(now->mainThreadTime - last_->mainThreadTime);
    }
  }
  last_ = now;
  return work;
}

}  // namespace spc::libreoffice
