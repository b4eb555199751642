#include "platform/posix/share_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace spc::posix {

namespace {

// The child's whole life: system calls only, as after a fork of a process
// with threads nothing else is safe.
[[noreturn]] void Look(const char* path, ProbeKind kind) {
  // The launcher's descriptors (its display connection, its connection to
  // the office) are not kept open by a child that may outlive it.
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
    for (int descriptor = 3; descriptor < 1024; ++descriptor) ::close(descriptor);
  }
  (void)::prctl(PR_SET_NAME, kProbeName, 0, 0, 0);
  struct stat entry = {};
  if (::stat(path, &entry) == 0 && kind == ProbeKind::kContent && S_ISREG(entry.st_mode)) {
    const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file >= 0) {
      char block[4096];
      (void)!::read(file, block, sizeof block);
      ::close(file);
    }
  }
  ::_exit(0);
}

}  // namespace

bool ShareAnswers(const std::string& path, ProbeKind kind, const EndRequest& end) {
  if (end.none()) return true;
  const pid_t child = ::fork();
  if (child < 0) return true;
  if (child == 0) Look(path.c_str(), kind);
  // The child's end makes its pidfd readable.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (ended < 0) {
    // No pidfds (an older kernel, a sandbox that refuses the call): the
    // child is looked at now and then, until it ends or the end is asked.
    for (;;) {
      const pid_t reaped = ::waitpid(child, nullptr, WNOHANG);
      if (reaped == child || (reaped < 0 && errno != EINTR)) return true;
      if (!end.Sleep(std::chrono::milliseconds(20))) break;
    }
    ::kill(child, SIGKILL);
    (void)::waitpid(child, nullptr, WNOHANG);
    return false;
  }
  pollfd waits[2] = {{ended, POLLIN, 0}, end.PollEntry()};
  bool answered = false;
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      answered = true;  // nothing to wait with: the launcher reads on
      break;
    }
    if ((waits[0].revents & POLLIN) != 0) {
      answered = true;
      break;
    }
    if (EndRequest::Came(waits[1])) break;
  }
  ::close(ended);
  if (answered) {
    (void)::waitpid(child, nullptr, 0);
  } else {
    // Reaped by whoever adopts it once the launcher has ended, if the share
    // has not let it end before.
    ::kill(child, SIGKILL);
    (void)::waitpid(child, nullptr, WNOHANG);
  }
  return answered;
}

}  // namespace spc::posix
