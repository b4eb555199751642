// Diagnostics for whoever looks into a failed run: with SPC_LAUNCHER_DEBUG=1
// in the environment, each failed statement of the launcher writes one line
// to standard error, naming the call that failed, its status and what the
// platform said (support/resume.h reports them). Silent otherwise; the
// launcher's behaviour is the same either way.
#pragma once

#include <chrono>
#include <string_view>

#include "support/status.h"

namespace spc {

// Writes "spc-launcher: CALL failed: 0xSTATUS: DETAIL" for a failure when
// diagnostics are on; nothing for a success.
void ReportFailure(const Status& status);

// Writes "spc-launcher: WHAT" when diagnostics are on: something the
// launcher did on its own that a reader of a run may look for.
void Note(std::string_view what);

// Writes "spc-launcher: CALL took N ms" when diagnostics are on and the
// object goes out of scope: where the time of a run goes, call by call.
class TimedCall {
 public:
  explicit TimedCall(std::string_view call);
  ~TimedCall();
  TimedCall(const TimedCall&) = delete;
  TimedCall& operator=(const TimedCall&) = delete;

 private:
  std::string_view call_;
  std::chrono::steady_clock::time_point start_;
  bool on_;
};

}  // namespace spc
