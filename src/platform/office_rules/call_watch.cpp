#include "platform/office_rules/call_watch.h"

#include <algorithm>

namespace spc::office {

void CallWatch::SignOfLife(Clock::time_point when) { lastSign_ = std::max(lastSign_, when); }

void CallWatch::Worked(const Work& work, Clock::time_point now) {
  // The busy time is counted from the look before this one: the office has
  // been at it since then.
  const Clock::time_point since = lastWorkLook_;
  lastWorkLook_ = now;
  if (!bounds_.busyIsAlive) return;
  if (work.worked) SignOfLife(now);
  if (work.busy && !work.progressed) {
    if (!busySince_) busySince_ = since;
  } else {
    busySince_.reset();
  }
}

CallWatch::Verdict CallWatch::Judge(Clock::time_point now) const {
  if (now - lastSign_ >= bounds_.silence) return Verdict::kSilent;
  if (busySince_ && now - *busySince_ >= bounds_.ceiling) return Verdict::kBusy;
  return Verdict::kWait;
}

Clock::duration CallWatch::Left(Clock::time_point now) const {
  if (Judge(now) != Verdict::kWait) return Clock::duration::zero();
  Clock::duration left = lastSign_ + bounds_.silence - now;
  if (busySince_) left = std::min(left, *busySince_ + bounds_.ceiling - now);
  return left;
}

}  // namespace spc::office
