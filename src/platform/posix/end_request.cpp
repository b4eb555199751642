#include "platform/posix/end_request.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace spc::posix {

bool EndRequest::Requested() const { return !Sleep(std::chrono::steady_clock::duration::zero()); }

bool EndRequest::Sleep(std::chrono::steady_clock::duration duration) const {
  if (none()) {
    std::this_thread::sleep_for(duration);
    return true;
  }
  const auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd entry = PollEntry();
    const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30)));
    if (ready > 0) return !Came(entry);
    // A signal that interrupts the sleep (the one that asks to end among
    // them) is looked at again at once.
    if (ready < 0 && errno == EINTR) continue;
    return true;
  }
}

}  // namespace spc::posix
