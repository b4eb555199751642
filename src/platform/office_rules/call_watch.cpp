#include "platform/office_rules/call_watch.h"

#include <algorithm>

namespace spc::office {

void CallWatch::SignOfLife(Clock::time_point when) { lastSign_ = std::max(lastSign_, when); }

void CallWatch::Worked(bool worked, Clock::time_point now) {
  lastWorkLook_ = now;
  if (worked && bounds_.busyIsAlive) SignOfLife(now);
}

Clock::duration CallWatch::Left(Clock::time_point now) const {
  return std::max(lastSign_ + bounds_.silence - now, Clock::duration::zero());
}

}  // namespace spc::office
