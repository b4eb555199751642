/*
 * Reads the run's record and end facts to pick the office's first end step; OfficeAtEndHolding
 * turns what the office says it holds into terminate or leave.
 */
#include "platform/office_rules/run_record.h"

#include "platform/office_rules/run_bounds.h"

namespace spc::office {

AtEnd OfficeAtEnd(const EndFacts& facts, const RunRecord& record) {
  if (!facts.startedIt || !facts.stillRuns) return AtEnd::kLeave;
  if (record.openedWorkbook || record.loadUnderWay) return AtEnd::kLeave;
  if (facts.connected) return AtEnd::kAskWhatItHolds;
  if (!facts.answered) return AtEnd::kEnd;
  // Silent 400 ms against the one-second bound means asked afresh; silent longer, or never
  // signalling at all, it stays.
  const bool stillAnswered = facts.silentWhenGivenUp && *facts.silentWhenGivenUp < RunBounds{}.stillAnswering;
  return stillAnswered ? AtEnd::kAskAfresh : AtEnd::kLeave;
}

AtEnd OfficeAtEndHolding(Holding holding) { return holding == Holding::kNothing ? AtEnd::kTerminate : AtEnd::kLeave; }

}  // namespace spc::office
