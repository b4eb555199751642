#include "platform/office_rules/run_record.h"

namespace spc::office {

AtEnd OfficeAtEnd(const EndFacts& facts, const RunRecord& record) {
  if (!facts.startedIt || !facts.stillRuns) return AtEnd::kLeave;
  if (record.openedWorkbook || record.loadUnderWay) return AtEnd::kLeave;
  return facts.connected ? AtEnd::kAskWhatItHolds : AtEnd::kForce;
}

AtEnd OfficeAtEndHolding(bool holdsDocuments) { return holdsDocuments ? AtEnd::kLeave : AtEnd::kTerminate; }

}  // namespace spc::office
