// What Linux's /proc tells of processes and of Unix sockets: the few readings
// the office backend makes to find, watch and end office processes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace spc::posix {

// The numeric entries of a /proc folder: the process ids in "/proc", the
// thread ids in "/proc/PID/task". Empty when the folder cannot be read.
std::vector<pid_t> IdsIn(const std::string& folder);

// The fields of the stat line at `path` (/proc/PID/stat,
// /proc/PID/task/TID/stat) after the command's name, which may hold blanks
// and parentheses: field 3 (the state letter) is the first of them.
std::optional<std::string> StatFields(const std::string& path);

// The NUL-separated entries of a file such as /proc/PID/cmdline or
// /proc/PID/environ; none when it cannot be read.
std::vector<std::string> NulSeparated(const std::string& path);

// The inodes of the sockets the process holds open; empty when its
// descriptors cannot be read (another user's process, or one that is gone).
std::set<unsigned long> SocketInodes(pid_t pid);

// A socket of the kernel's table of Unix sockets that is bound to a path.
struct BoundSocket {
  unsigned long inode = 0;
  bool listening = false;
  std::string path;
};
std::vector<BoundSocket> BoundUnixSockets();

}  // namespace spc::posix
