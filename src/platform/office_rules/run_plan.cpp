#include "platform/office_rules/run_plan.h"

namespace spc::office {

void RunPlan::Started(Clock::time_point now) {
  started_ = true;
  answered_ = false;
  start_.Started(now);
}

void RunPlan::Answered(bool theStartedOne) {
  answering_ = true;
  // An office that ran before the run started one is never the run's.
  if (!started_) return;
  // Also after a give-up: what answered may have been given the user's
  // workbook since.
  answered_ = true;
  if (!theStartedOne) start_.AnsweredByAnother();
  start_.Answered();
}

RunPlan::OnGiveUp RunPlan::GiveUp(OfficeStart::Reason reason) {
  start_.GiveUp(reason);
  if (!startedTheOffice()) return OnGiveUp::kNothing;
  return answered_ ? OnGiveUp::kLeave : OnGiveUp::kEnd;
}

WorkbookAhead::Step RunPlan::Ahead(const std::u16string& named, Clock::time_point now) {
  if (!answering_ || start_.givenUp()) return {};
  return ahead_.Tick(named, now);
}

AtEnd RunPlan::End(const EndSight& sight, const RunRecord& record) const {
  return OfficeAtEnd({.startedIt = startedTheOffice(),
                      .stillRuns = sight.stillRuns,
                      .connected = sight.connected,
                      .answered = answered_,
                      .silentWhenGivenUp = sight.silentWhenGivenUp},
                     record);
}

AtEnd RunPlan::AfterFreshConnection(bool made) const {
  return made ? AtEnd::kAskWhatItHolds : OfficeAtEndHolding(Holding::kUnknown);
}

}  // namespace spc::office
