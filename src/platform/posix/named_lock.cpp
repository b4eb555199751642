#include "platform/posix/named_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/diagnostics.h"

namespace spc::posix {

namespace {

// A folder is opened so: the descriptor is the folder named, never a link's
// target, and what is checked on it is what the lock files are made in.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// How often a lock held by another process is asked for again.
constexpr std::chrono::milliseconds kRetryInterval{50};
// How many times a lock file removed under a waiter is opened again.
constexpr int kReopenings = 100;
// The launcher's folder in the user's cache, and how many names after it
// are tried when it is not the user's alone (…-2, …-3): every launcher of
// the user walks the same names and stops at the same one, so a folder
// spoilt by someone with a hand in the cache moves the locks rather than
// losing them.
constexpr const char* kCacheFolderName = "spc-launcher";
constexpr int kCacheFolderNames = 4;

// Why the open folder `folder` is not the user's alone, or nothing when it
// is: a folder of the user's that nobody else may write to (reading it
// gives nobody a lock: the lock files are the user's alone too).
std::optional<std::string> NotUsersAlone(int folder) {
  struct stat status = {};
  if (::fstat(folder, &status) != 0) return std::string("cannot be looked at: ") + std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return std::string("is not a folder");
  if (status.st_uid != ::geteuid()) return "belongs to user " + std::to_string(status.st_uid);
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::string("may be written by others");
  return std::nullopt;
}

// Why a folder could not be opened as a lock folder.
std::string OpenFailure(int error) {
  return error == ELOOP ? std::string("is a link") : std::string("cannot be opened: ") + std::strerror(error);
}

// The user's cache folder: $XDG_CACHE_HOME when it is a full path, else
// ~/.cache. Empty when the user has no home.
std::string CacheHome() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') return cache;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return std::string(home) + "/.cache";
  struct passwd entry = {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::string(found->pw_dir) + "/.cache";
  }
  return {};
}

// `folder` (open, or -1 with errno set) when it is the user's alone; else
// closed, said, and -1.
int Checked(int folder, const std::string& what) {
  if (folder < 0) {
    Note(what + " " + OpenFailure(errno) + ": not used for the launcher's locks");
    return -1;
  }
  if (const std::optional<std::string> why = NotUsersAlone(folder)) {
    Note(what + " " + *why + ": not used for the launcher's locks");
    ::close(folder);
    return -1;
  }
  return folder;
}

// The folder the user's locks are taken in, open; -1 where none of the
// user's alone can be had (said).
int OpenLockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    const int folder = Checked(::open(runtime, kFolderFlags), std::string("the session's folder ") + runtime);
    if (folder >= 0) return folder;
  }
  const std::string cache = CacheHome();
  if (cache.empty()) {
    Note("no cache folder of the user's: the launcher's locks hold nothing");
    return -1;
  }
  // Made as the XDG base directories say, where it is missing. Links on its
  // way are the user's own choice and followed; the folder itself must be
  // the user's alone, or others could swap the launcher's folder in it.
  ::mkdir(cache.c_str(), 0700);
  const int home = Checked(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "the cache folder " + cache);
  if (home < 0) {
    Note("no folder of the user's alone: the launcher's locks hold nothing");
    return -1;
  }
  int folder = -1;
  for (int number = 1; number <= kCacheFolderNames && folder < 0; ++number) {
    const std::string name = number == 1 ? kCacheFolderName : kCacheFolderName + ("-" + std::to_string(number));
    ::mkdirat(home, name.c_str(), 0700);
    folder = Checked(::openat(home, name.c_str(), kFolderFlags), "the folder " + cache + "/" + name);
  }
  ::close(home);
  if (folder < 0) Note("no folder of the user's alone: the launcher's locks hold nothing");
  return folder;
}

}  // namespace

std::optional<NamedLock> NamedLock::Take(const std::string& name, const EndRequest& end,
                                         const std::function<void()>& waiting) {
  return Acquire(name, &end, waiting);
}

std::optional<NamedLock> NamedLock::TryTake(const std::string& name) { return Acquire(name, nullptr, {}); }

// Takes the lock; without `end`, gives up at once when another holds it.
std::optional<NamedLock> NamedLock::Acquire(const std::string& name, const EndRequest* end,
                                            const std::function<void()>& waiting) {
  const int folder = OpenLockFolder();
  // Nowhere to share a lock: nobody can wait on this one.
  if (folder < 0) return NamedLock(-1, {}, -1, false);
  const std::string file = name + ".lock";
  bool waited = false;
  for (int opening = 0; opening < kReopenings; ++opening) {
    const int descriptor = ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) break;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(descriptor);
        ::close(folder);
        return NamedLock(-1, {}, -1, waited);  // no lock to be had here
      }
      waited = true;
      if (waiting) waiting();
      if (end == nullptr || !end->Sleep(kRetryInterval)) {
        ::close(descriptor);
        ::close(folder);
        return std::nullopt;
      }
    }
    // The process that held it removed the file as it let go: this lock is
    // on a file that nobody else opens any more. Taken again on the file
    // that is there now.
    struct stat held = {};
    struct stat named = {};
    if (::fstat(descriptor, &held) == 0 && ::fstatat(folder, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return NamedLock(folder, file, descriptor, waited);
    }
    ::close(descriptor);
  }
  ::close(folder);
  return NamedLock(-1, {}, -1, waited);
}

NamedLock::~NamedLock() {
  if (descriptor_ < 0) return;
  // Removed while still held, so that nothing is left: a process waiting on
  // the file sees that it is gone once it gets the lock, and takes it again
  // on a new one. The folder stays: a launcher that has it open makes its
  // lock files in it, and one removed under it would hold nothing.
  ::unlinkat(folder_, file_.c_str(), 0);
  ::close(descriptor_);
  ::close(folder_);
}

}  // namespace spc::posix
