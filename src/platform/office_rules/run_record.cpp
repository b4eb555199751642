#include "platform/office_rules/run_record.h"

namespace spc::office {

AtEnd OfficeAtEnd(const EndFacts& facts, const RunRecord& record) {
  if (!facts.startedIt || !facts.stillRuns) return AtEnd::kLeave;
  if (record.openedWorkbook || record.loadUnderWay) return AtEnd::kLeave;
  if (facts.connected) return AtEnd::kAskWhatItHolds;
  return facts.answered ? AtEnd::kAskAfresh : AtEnd::kEnd;
}

AtEnd OfficeAtEndHolding(Holding holding, std::optional<bool> showsWindow) {
  switch (holding) {
    case Holding::kNothing:
      return AtEnd::kTerminate;
    case Holding::kDocuments:
      return AtEnd::kLeave;
    case Holding::kUnknown:
      break;
  }
  return showsWindow == false ? AtEnd::kEnd : AtEnd::kLeave;
}

}  // namespace spc::office
