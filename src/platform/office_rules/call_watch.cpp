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
  if (work.worked()) SignOfLife(now);
  const double span = std::chrono::duration<double>(now - since).count();
  const double working = std::chrono::duration<double>(work.mainThreadTime).count();
  const bool busy = work.waitingOnFiles || (working > 0 && working >= kBusyShare * span);
  // A dialog of its own up: it waits for its user, however long that takes.
  const bool userWaits = work.asksItsUser.value_or(false);
  // Seen to wait for nobody, it is at something, working or asleep.
  stalledNow_ = !userWaits && (busy || work.asksItsUser == false);
  if (work.progressed || userWaits) {
    busySince_.reset();
  } else if (stalledNow_) {
    if (!busySince_) busySince_ = since;
    lastBusy_ = now;
  } else if (busySince_ && now - lastBusy_ >= kQuietEnd) {
    busySince_.reset();
  }
}

CallWatch::Verdict CallWatch::Judge(Clock::time_point now) const {
  if (now - lastSign_ >= bounds_.silence) return Verdict::kSilent;
  if (busySince_ && stalledNow_ && now - *busySince_ >= bounds_.ceiling) return Verdict::kBusy;
  return Verdict::kWait;
}

Clock::duration CallWatch::Left(Clock::time_point now) const {
  if (Judge(now) != Verdict::kWait) return Clock::duration::zero();
  Clock::duration left = lastSign_ + bounds_.silence - now;
  if (busySince_) {
    Clock::duration toCeiling = *busySince_ + bounds_.ceiling - now;
    // Quiet for the moment: the verdict can come at the next look at the
    // earliest.
    if (!stalledNow_) toCeiling = std::max(toCeiling, lastWorkLook_ + bounds_.workLookInterval - now);
    left = std::min(left, toCeiling);
  }
  return left;
}

}  // namespace spc::office
