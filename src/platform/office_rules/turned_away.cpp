#include "platform/office_rules/turned_away.h"

#include <algorithm>

namespace spc::office {

std::optional<Clock::duration> TurnedAwayCalls::TurnedAway(Clock::time_point asked, Clock::time_point when) {
  if (!watch_) {
    // The watch's first look counts the office busy from its start.
    watch_.emplace(bounds_, asked);
    since_ = asked;
  }
  // Busy all along, without progress: counted as working the whole time
  // since the first call it turned away.
  watch_->Worked({.mainThreadTime = std::max(when, since_) - since_, .waitingOnFiles = false, .progressed = false},
                 std::max(when, since_));
  if (Spent(when)) return std::nullopt;
  const Clock::duration turnedAway = when - since_;
  const Clock::duration wait =
      std::clamp<Clock::duration>(turnedAway / 10, kFirstWait, std::max(kFirstWait, bounds_.workLookInterval));
  return std::min(wait, watch_->Left(when));
}

bool TurnedAwayCalls::Spent(Clock::time_point now) const {
  return watch_ && watch_->Judge(now) != CallWatch::Verdict::kWait;
}

}  // namespace spc::office
