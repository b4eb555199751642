#include "platform/libreoffice/office_activity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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
  // utime and stime, fields 14 and 15 of the main thread's stat line.
  const std::optional<std::string> main = posix::StatFields(task + "/" + std::to_string(pid_) + "/stat");
  if (!main) return std::nullopt;
  std::istringstream fields(*main);
  std::string field;
  Reading reading;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15) reading.mainThreadTicks += std::strtoull(field.c_str(), nullptr, 10);
  }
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

bool ProcessActivity::Worked() {
  const std::optional<Reading> now = Read();
  const bool worked = now && (now->waitingOnFiles || !last_ || now->mainThreadTicks != last_->mainThreadTicks);
  last_ = now;
  return worked;
}

}  // namespace spc::libreoffice
