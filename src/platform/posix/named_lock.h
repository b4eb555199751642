// An exclusive lock that the user's processes take by name (flock on a file
// in a folder of the user's own): two launchers opening the same workbook in
// the same office take turns. Released when the object goes, its file
// removed then, or when its process ends however it ends.
//
// The folder is $XDG_RUNTIME_DIR where the session has one that is the
// user's alone, else the launcher's folder in the user's cache
// ($XDG_CACHE_HOME, or ~/.cache): never a name in a folder that others may
// write to, which another user could make first. The folder is opened once
// for each lock, without following a link, and checked on that descriptor
// (the user's, nobody else may write to it); the lock file is reached
// relative to it. A folder that is not the user's alone is said in the
// diagnostics and not used: nobody but the user can make a launcher wait.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/end_request.h"

namespace spc::posix {

class NamedLock {
 public:
  // Takes the lock `name` (letters, digits, '-' and '_'), waiting while
  // another process holds it, until the launcher is asked to end (`end`):
  // nothing then. `waiting` is called while it waits. Where no folder of the
  // user's own can be had, nobody can share the lock: it is had at once,
  // holding nothing.
  static std::optional<NamedLock> Take(const std::string& name, const EndRequest& end,
                                       const std::function<void()>& waiting = {});
  // The same without waiting: nothing when another process holds it.
  static std::optional<NamedLock> TryTake(const std::string& name);

  NamedLock(NamedLock&& other) noexcept
      : folder_(other.folder_), file_(std::move(other.file_)), descriptor_(other.descriptor_), waited_(other.waited_) {
    other.folder_ = -1;
    other.descriptor_ = -1;
  }
  NamedLock& operator=(NamedLock&&) = delete;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  // Whether another process held the lock when it was asked for.
  bool waited() const { return waited_; }

 private:
  static std::optional<NamedLock> Acquire(const std::string& name, const EndRequest* end,
                                          const std::function<void()>& waiting);
  NamedLock(int folder, std::string file, int descriptor, bool waited)
      : folder_(folder), file_(std::move(file)), descriptor_(descriptor), waited_(waited) {}
  // The lock folder, open; -1 for a lock that holds nothing.
  int folder_ = -1;
  // The lock file's name in it.
  std::string file_;
  int descriptor_ = -1;
  bool waited_ = false;
};

}  // namespace spc::posix
