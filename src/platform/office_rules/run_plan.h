// The office's side of one run, decided in one place, from the office's
// start to the run's end: the start and its budget (office_start.h), the
// workbook loaded while the user chooses (workbook_ahead.h), what a give-up
// does to the office the run started, whatever gave up, and what becomes of
// that office at the end (run_record.h), step by step. Fed with
// what happened and the time; it says what to do next. office_run.h looks
// at the pipe, the process and the desktop, reports what it saw, and carries
// out what the plan says.
//
//   start ... Answered ... GiveUp(reason) ... End -> Ask* -> Terminate -> End
//
// Nothing is loaded ahead before an office answers on the run's connection,
// nor once the run has given up: a connection given up is not used again.
//
// An office the run started holds nothing of its user's until it has
// answered on its pipe: a give-up before then ends it; after, it is left to
// the end's questions, which end it only when it says it holds nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/office_rules/office_start.h"
#include "platform/office_rules/run_record.h"
#include "platform/office_rules/workbook_ahead.h"

namespace spc::office {

// What the end looked at itself: the process, the run's connection.
struct EndSight {
  // The soffice the run started still runs.
  bool stillRuns = false;
  // The run's connection was not given up.
  bool connected = false;
  // How long the office had been silent when that connection was given up.
  std::optional<Clock::duration> silentWhenGivenUp = std::nullopt;
};

class RunPlan {
 public:
  // What a give-up does to the soffice the run started.
  enum class OnGiveUp {
    kNothing,  // none was started, or it handed over to an office that ran before
    kLeave,    // it answered: it may hold the user's workbook, the end decides
    kEnd,      // it never answered: it holds nothing, and it is ended now
  };

  explicit RunPlan(StartBounds bounds = {}, Clock::duration settle = WorkbookAhead::kSettle)
      : start_(bounds), ahead_(settle) {}

  // The start's own looks (attempts to connect, questions, the budget).
  OfficeStart& start() { return start_; }
  const OfficeStart& start() const { return start_; }

  // A soffice was started at `now`.
  void Started(Clock::time_point now);
  // The office answered on the pipe (the run's connection); `theStartedOne` when it runs in the
  // session of the soffice the run started (else it is an office of the
  // user's that took that soffice's arguments, never ended by the run).
  // Before any start, the office that answers ran before: never the run's.
  void Answered(bool theStartedOne);
  // The run gives up, for any reason, wherever that was found; the first
  // reason is kept. Says what becomes of the started soffice now.
  OnGiveUp GiveUp(OfficeStart::Reason reason);

  // The load ahead's next step while the dialog names `named` (empty:
  // nothing); nothing before an office answered, or once the run gave up.
  WorkbookAhead::Step Ahead(const std::u16string& named, Clock::time_point now);
  // The load ahead, for the ends of its steps and the choice.
  WorkbookAhead& ahead() { return ahead_; }

  // The run's end, step by step: the first step, then each step's outcome
  // gives the next, until kLeave or kEnd.
  AtEnd End(const EndSight& sight, const RunRecord& record) const;
  // After kAskAfresh: whether a new connection could be made in time.
  AtEnd AfterFreshConnection(bool made) const;
  // After kAskWhatItHolds: what the office said.
  AtEnd AfterAsking(Holding holding) const { return OfficeAtEndHolding(holding); }
  // After kTerminate: whether it ended in time once asked.
  AtEnd AfterTerminate(bool ended) const { return ended ? AtEnd::kLeave : AtEnd::kEnd; }

  // The run started a soffice that stayed to be the office.
  bool startedTheOffice() const { return started_ && start_.startedIsOffice(); }

 private:
  OfficeStart start_;
  WorkbookAhead ahead_;
  bool started_ = false;
  bool answered_ = false;
  // An office answered on the run's connection.
  bool answering_ = false;
};

}  // namespace spc::office
