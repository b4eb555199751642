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

  // What the process did since the last look (office_rules/call_watch.h):
  // - worked: its main thread (the office's, which loads documents and runs
  //   macros) spent processor time, or one of its threads waits on a disk or
  //   a share (the kernel's uninterruptible sleep of a file read or write, or
  //   a wait for a file system served through FUSE). A process that is
  //   stopped, gone or asleep on a lock has not;
  // - busy: its main thread spent at least a quarter of the time working, or
  //   a thread waits on a file;
  // - progressed: it read or wrote a file (the positions in the files it
  //   holds open moved).
  office::Work Look();
  // Whether it worked: Look().worked.
  bool Worked() { return Look().worked; }

 private:
  struct Reading {
    std::chrono::steady_clock::time_point at;
    unsigned long long mainThreadTicks = 0;
    unsigned long long filePositions = 0;
    bool waitingOnFiles = false;
  };
  std::optional<Reading> Read() const;

  pid_t pid_;
  std::optional<Reading> last_;
};

}  // namespace spc::libreoffice
