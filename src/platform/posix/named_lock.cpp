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

// How often a lock held by another process is asked for again.
constexpr std::chrono::milliseconds kRetryInterval{50};

}  // namespace

std::string UsersOwnFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (UsersAlone(runtime)) return runtime;
  }
  const std::string folder = "/tmp/spc-launcher-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return UsersAlone(folder) ? folder : std::string();
}

std::optional<NamedLock> NamedLock::Take(const std::string& name, const EndRequest& end,
                                         const std::function<void()>& waiting) {
  const std::string folder = UsersOwnFolder();
  if (folder.empty()) return NamedLock(-1, false);
  const std::string path = folder + "/" + name + ".lock";
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return NamedLock(-1, false);
  bool waited = false;
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return NamedLock(descriptor, waited);
    if (errno != EWOULDBLOCK && errno != EINTR) return NamedLock(descriptor, waited);  // no lock to be had
    waited = true;
    if (waiting) waiting();
    if (!end.Sleep(kRetryInterval)) {
      ::close(descriptor);
      return std::nullopt;
    }
  }
}

NamedLock::~NamedLock() {
  // The file stays: another process may be waiting on it, and removing it
  // then would let a third take a lock on a new file beside theirs.
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace spc::posix
