// A look at a file made by a child process, so that a share that does not
// answer holds only that child: a process one of whose threads waits on some
// file systems (FUSE's, such as the desktop's views of network shares) cannot
// end before they answer, whatever signal it gets.
#pragma once

#include <string>

#include "platform/posix/end_request.h"

namespace spc::posix {

enum class ProbeKind {
  kAttributes,  // a stat of the file, as a test of its presence makes
  kContent,     // that, and a read of its first block, as a reader's start
};

// Whether the file system answered a look at `path` (UTF-8) made by a child
// process, waited for until the launcher is asked to end (`end`). What it
// answered is not looked at: a missing file is an answer. A share that wakes
// or reconnects answers the look late, and the reads that follow in the
// launcher itself go at the share's usual pace. When the end comes first, the
// child is killed: it ends as soon as the share lets it. True without an
// end request, or where no child can be made (nothing is waited for then). The child is named
// kProbeName, as ps and /proc/PID/comm show it.
inline constexpr const char* kProbeName = "spc-file-probe";
bool ShareAnswers(const std::string& path, ProbeKind kind, const EndRequest& end);

}  // namespace spc::posix
