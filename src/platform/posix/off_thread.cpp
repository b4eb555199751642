#include "platform/posix/off_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace spc::posix {

namespace {

// What the waiting thread and the work's thread share; whichever lets go of
// it last closes the pipe.
struct Shared {
  std::mutex mutex;
  bool done = false;
  // Written once the work has returned: the waiting thread polls it beside
  // the end request.
  int pipe[2] = {-1, -1};
  ~Shared() {
    for (const int end : pipe) {
      if (end >= 0) ::close(end);
    }
  }
};

}  // namespace

bool FinishedOffThread(std::function<void()> work, const EndRequest& end) {
  // Nothing can ask the launcher to end, or no thread can be had: the work
  // runs here.
  const auto here = [&work] {
    work();
    return true;
  };
  if (end.none()) return here();
  const auto shared = std::make_shared<Shared>();
  if (::pipe2(shared->pipe, O_CLOEXEC) != 0) return here();
  try {
    std::thread([shared, work] {
      (void)::pthread_setname_np(::pthread_self(), kOffThreadName);
      work();
      const std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done = true;
      const char byte = 1;
      (void)!::write(shared->pipe[1], &byte, 1);
    }).detach();
  } catch (const std::system_error&) {
    return here();
  }
  pollfd waits[2] = {{shared->pipe[0], POLLIN, 0}, end.PollEntry()};
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->done) return true;
    }
    // The end request is looked at after the work's own end: work that
    // returned is not thrown away.
    if (EndRequest::Came(waits[1])) return false;
    waits[0].revents = waits[1].revents = 0;
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return false;
  }
}

}  // namespace spc::posix
