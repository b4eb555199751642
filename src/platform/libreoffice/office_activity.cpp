#include "platform/libreoffice/office_activity.h"

#include <unistd.h>

#include <cstdlib>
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

// The sum of the read and write positions of the files the process holds
// open (not its sockets, pipes or devices): it changes as the process reads
// or writes a file, and only then.
unsigned long long FilePositions(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  unsigned long long sum = 0;
  for (const pid_t descriptor : posix::IdsIn(folder + "/fd")) {
    char target[512];
    const std::string link = folder + "/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 || target[0] != '/') continue;
    const std::string_view path(target, static_cast<std::size_t>(length));
    if (path.starts_with("/dev/") || path.starts_with("/proc/") || path.starts_with("/sys/")) continue;
    std::ifstream info(folder + "/fdinfo/" + std::to_string(descriptor));
    for (std::string name, value; info >> name >> value;) {
      if (name == "pos:") {
        sum += std::strtoull(value.c_str(), nullptr, 10);
        break;
      }
    }
  }
  return sum;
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

ProcessActivity::ProcessActivity(pid_t pid) : pid_(pid), last_(Read()) {}

std::optional<ProcessActivity::Reading> ProcessActivity::Read() const {
  const std::string task = "/proc/" + std::to_string(pid_) + "/task";
  const std::string mainThread = task + "/" + std::to_string(pid_);
  // utime and stime, fields 14 and 15 of the main thread's stat line.
  const std::optional<std::string> main = posix::StatFields(mainThread + "/stat");
  if (!main) return std::nullopt;
  std::istringstream fields(*main);
  std::string field;
  Reading reading;
  reading.at = std::chrono::steady_clock::now();
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15) reading.mainThreadTicks += std::strtoull(field.c_str(), nullptr, 10);
  }
  reading.filePositions = FilePositions(pid_);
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
  const std::optional<Reading> now = Read();
  office::Work work;
  if (now && last_) {
    const unsigned long long ticks = now->mainThreadTicks - last_->mainThreadTicks;
    const double seconds = std::chrono::duration<double>(now->at - last_->at).count();
    work.worked = now->waitingOnFiles || ticks != 0;
    work.busy = now->waitingOnFiles || static_cast<double>(ticks) >= 0.25 * seconds * ::sysconf(_SC_CLK_TCK);
    work.progressed = now->filePositions != last_->filePositions;
  } else if (now) {
    work.worked = true;
    work.busy = now->waitingOnFiles;
  }
  last_ = now;
  return work;
}

}  // namespace spc::libreoffice
