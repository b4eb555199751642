// Signs that the office is at work while its main loop gives none: an office
// that loads a workbook hidden, or runs one long statement of a macro, does
// not turn its main loop for as long as that takes, and is busy, not stuck.
// Read from /proc: plain Linux, no UNO.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/office_rules/call_watch.h"

namespace spc::libreoffice {

// The process of the current user that listens on the Unix socket at
// `socketPath` (an office's pipe); nothing when none can be found.
std::optional<pid_t> ListenerOf(const std::string& socketPath);

// Looks at a process, again and again, for work done since the last look.
class ProcessActivity {
 public:
  // The first look compares with the process as it is now.
  explicit ProcessActivity(pid_t pid);
  ~ProcessActivity();
  ProcessActivity(const ProcessActivity&) = delete;
  ProcessActivity& operator=(const ProcessActivity&) = delete;

  // What the process did since the last look (office_rules/call_watch.h):
  // - the processor time its main thread (the office's, which loads
  //   documents and runs macros) spent;
  // - whether one of its threads waits on a disk or a share (the kernel's
  //   uninterruptible sleep of a file read or write, or a wait for a file
  //   system served through FUSE);
  // - whether it read or wrote a file it holds open, however it did: read
  //   or write, or pread and pwrite at a position, as the office does, which
  //   move no file position. Its sockets, pipes and event counters (its main
  //   loop's own traffic, the launcher's probes) are not files.
  // A process that is stopped, gone or asleep on a lock did none of that.
  office::Work Look();
  // Whether it worked: Look().worked().
  bool Worked() { return Look().worked(); }

 private:
  struct Reading {
    std::chrono::nanoseconds mainThreadTime{};
    bool waitingOnFiles = false;
  };
  std::optional<Reading> Read() const;
  // Watches the regular files the process holds open that are not watched
  // yet; whether one of the watched files was read or written since.
  void WatchOpenFiles();
  bool FilesTouched();

  pid_t pid_;
  // inotify: the kernel tells of every read and write of a watched file,
  // whatever the call.
  int watcher_ = -1;
  std::optional<Reading> last_;
};

}  // namespace spc::libreoffice
