#include "platform/posix/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace spc::posix {

namespace {

// Whether `folder` is a real folder (no link) of the user's that nobody
// else may enter.
bool UsersAlone(const std::string& folder) {
  struct stat status = {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder made for the user's locks where the session has none.
std::string FallbackFolder() { return "/tmp/spc-launcher-" + std::to_string(::getuid()); }

// How often a lock held by another process is asked for again.
constexpr std::chrono::milliseconds kRetryInterval{50};
// How many times a lock file removed under a waiter is opened again.
constexpr int kReopenings = 100;

}  // namespace

std::string UsersOwnFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (UsersAlone(runtime)) return runtime;
  }
  const std::string folder = FallbackFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return UsersAlone(folder) ? folder : std::string();
}

std::optional<NamedLock> NamedLock::Take(const std::string& name, const EndRequest& end,
                                         const std::function<void()>& waiting) {
  return Acquire(name, &end, waiting);
}

std::optional<NamedLock> NamedLock::TryTake(const std::string& name) { return Acquire(name, nullptr, {}); }

// Takes the lock; without `end`, gives up at once when another holds it.
std::optional<NamedLock> NamedLock::Acquire(const std::string& name, const EndRequest* end,
                                            const std::function<void()>& waiting) {
  bool waited = false;
  for (int opening = 0; opening < kReopenings; ++opening) {
    const std::string folder = UsersOwnFolder();
    if (folder.empty()) break;
    const std::string path = folder + "/" + name + ".lock";
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The folder went with the last lock in it: made again.
    if (descriptor < 0 && errno == ENOENT) continue;
    if (descriptor < 0) break;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(descriptor);
        return NamedLock({}, -1, waited);  // no lock to be had here
      }
      waited = true;
      if (waiting) waiting();
      if (end == nullptr || !end->Sleep(kRetryInterval)) {
        ::close(descriptor);
        return std::nullopt;
      }
    }
    // The process that held it removed the file as it let go: this lock is
    // on a file that nobody else opens any more. Taken again on the file
    // that is there now.
    struct stat held = {};
    struct stat named = {};
    if (::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return NamedLock(path, descriptor, waited);
    }
    ::close(descriptor);
  }
  // Nowhere to share a lock: nobody can wait on this one.
  return NamedLock({}, -1, waited);
}

NamedLock::~NamedLock() {
  if (descriptor_ < 0) return;
  // Removed while still held, so that nothing is left: a process waiting on
  // the file sees that it is gone once it gets the lock, and takes it again
  // on a new one.
  ::unlink(path_.c_str());
  ::close(descriptor_);
  // The folder made for the locks goes with the last of them (it stays while
  // another is in it).
  const std::string fallback = FallbackFolder();
  if (path_.compare(0, fallback.size() + 1, fallback + "/") == 0) ::rmdir(fallback.c_str());
}

}  // namespace spc::posix
