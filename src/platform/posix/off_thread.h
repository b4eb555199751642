// A call into the file system that may hang (a network share whose server
// does not answer) made on a thread of its own, so that the launcher's own
// thread stays able to end when it is asked to.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/posix/end_request.h"

namespace spc::posix {

// Runs `work` on a thread of its own and waits until it returns, or until
// the launcher is asked to end (`end`). Whether the work returned: false
// when the end came first. (Without an end request, or where no thread can
// be made, the work runs on the calling thread.) The work is then left to
// finish on its thread, or to end with the process: it must own what it touches (capture by value). The thread is
// named kOffThreadName, as ps and /proc/PID/task/TID/comm show it.
inline constexpr const char* kOffThreadName = "spc-file-read";
bool FinishedOffThread(std::function<void()> work, const EndRequest& end);

// The same for work with a result: nothing when the end came first.
template <typename T>
std::optional<T> OffThread(std::function<T()> work, const EndRequest& end) {
  auto result = std::make_shared<std::optional<T>>();
  if (!FinishedOffThread([result, work = std::move(work)] { result->emplace(work()); }, end)) {
    return std::nullopt;
  }
  return std::move(*result);
}

}  // namespace spc::posix
