#include "platform/libreoffice/office_activity.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "support/unique_resource.h"

namespace spc::libreoffice {

namespace {

using Directory = UniqueResource<DIR, closedir>;

// The fields of a /proc stat line after the command's name, which may hold
// blanks and parentheses: everything after the last ')'. Field 3 (the
// state) is the first of them.
std::optional<std::string> StatFieldsOf(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  return line.substr(end + 1);
}

bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The inode of the listening socket bound at `path`, from the kernel's table
// of Unix sockets; 0 when there is none.
unsigned long ListeningInode(const std::string& path) {
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, bound;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> bound)) continue;
    // A listening socket has the accepting flag (__SO_ACCEPTCON).
    if (bound == path && (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000) != 0) {
      return std::strtoul(inode.c_str(), nullptr, 10);
    }
  }
  return 0;
}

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
  const unsigned long inode = ListeningInode(socketPath);
  if (inode == 0) return std::nullopt;
  const std::string target = "socket:[" + std::to_string(inode) + "]";
  const Directory processes(::opendir("/proc"));
  if (!processes) return std::nullopt;
  // Only the user's own processes can be looked into: the others' are
  // skipped as their folders cannot be read.
  while (const dirent* process = ::readdir(processes.get())) {
    if (!IsNumber(process->d_name)) continue;
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    const Directory descriptors(::opendir(fds.c_str()));
    if (!descriptors) continue;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      if (!IsNumber(descriptor->d_name)) continue;
      char link[64];
      const std::string path = fds + "/" + descriptor->d_name;
      const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
      if (length > 0 && std::string_view(link, static_cast<std::size_t>(length)) == target) {
        return static_cast<pid_t>(std::strtol(process->d_name, nullptr, 10));
      }
    }
  }
  return std::nullopt;
}

ProcessActivity::ProcessActivity(pid_t pid) : pid_(pid), last_(Read()) {}

std::optional<ProcessActivity::Reading> ProcessActivity::Read() const {
  const std::string task = "/proc/" + std::to_string(pid_) + "/task";
  // utime and stime, fields 14 and 15 of the main thread's stat line.
  const std::optional<std::string> main = StatFieldsOf(task + "/" + std::to_string(pid_) + "/stat");
  if (!main) return std::nullopt;
  std::istringstream fields(*main);
  std::string field;
  Reading reading;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15) reading.mainThreadTicks += std::strtoull(field.c_str(), nullptr, 10);
  }
  const Directory threads(::opendir(task.c_str()));
  if (!threads) return std::nullopt;
  while (const dirent* thread = ::readdir(threads.get())) {
    if (!IsNumber(thread->d_name)) continue;
    const std::string folder = task + "/" + thread->d_name;
    const std::optional<std::string> stat = StatFieldsOf(folder + "/stat");
    // " D ...": the state follows the name.
    if (stat && stat->size() > 1 && (*stat)[1] == 'D') reading.waitingOnFiles = true;
    if (!reading.waitingOnFiles && WaitsOnUserSpaceFileSystem(folder)) reading.waitingOnFiles = true;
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
