// An exclusive lock that the user's processes take by name (flock on a file
// in a folder of the user's own): two launchers opening the same workbook in
// the same office take turns. Released when the object goes, its file
// removed then, or when its process ends however it ends.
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
      : path_(std::move(other.path_)), descriptor_(other.descriptor_), waited_(other.waited_) {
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
  NamedLock(std::string path, int descriptor, bool waited)
      : path_(std::move(path)), descriptor_(descriptor), waited_(waited) {}
  std::string path_;
  int descriptor_ = -1;
  bool waited_ = false;
};

// The folder of the user's own that such locks live in: $XDG_RUNTIME_DIR
// when it is the user's and nobody else's, else /tmp/spc-launcher-UID, made
// so (and removed with the last lock in it). Empty when neither can be had.
std::string UsersOwnFolder();

}  // namespace spc::posix
