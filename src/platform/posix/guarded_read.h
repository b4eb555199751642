// One read of a file that may sit on a share that stalls: first a look at it
// by a child process (share_probe.h), which alone waits on a share that wakes
// or does not answer, then the read itself on a thread of its own
// (off_thread.h), waited for until the launcher is asked to end.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/posix/end_request.h"
#include "platform/posix/off_thread.h"
#include "platform/posix/share_probe.h"
#include "support/utf.h"

namespace spc::posix {

// The result of `read` (which touches `path`), or nothing when the launcher
// was asked to end before it could be had. `kind` is the look the read
// begins with; a path that has no UTF-8 form names no file to look at, and
// is left to the read. Without an end request the read is made at once,
// here.
template <typename T>
std::optional<T> GuardedRead(const std::u16string& path, ProbeKind kind, const EndRequest& end,
                             std::function<T()> read) {
  if (const Expected<std::string> bytes = ToUtf8(path); bytes && !ShareAnswers(*bytes, kind, end)) {
    return std::nullopt;
  }
  return OffThread<T>(std::move(read), end);
}

}  // namespace spc::posix
