// The launcher's request to end: a descriptor that becomes readable once a
// signal to end has come, and stays so (app/linux/end_signals.h makes it).
// Every wait that must give way to it looks at it here, the same way.
#pragma once

#include <poll.h>

#include <chrono>

namespace spc::posix {

class EndRequest {
 public:
  // None: nothing ever asks to end, and every wait runs its course.
  EndRequest() = default;
  explicit EndRequest(int descriptor) : descriptor_(descriptor) {}

  bool none() const { return descriptor_ < 0; }

  // Whether the request has come, without waiting.
  bool Requested() const;

  // Sleeps `duration`, less when the request comes meanwhile: false then (also
  // when it had come before).
  bool Sleep(std::chrono::steady_clock::duration duration) const;

  // For a wait on several descriptors: the entry to put in the poll set (a
  // descriptor of -1, which poll skips, when there is no request), and
  // whether the entry poll gave back says the request came.
  pollfd PollEntry() const { return {descriptor_, POLLIN, 0}; }
  static bool Came(const pollfd& entry) { return entry.fd >= 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

 private:
  int descriptor_ = -1;
};

}  // namespace spc::posix
