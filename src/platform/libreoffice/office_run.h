// This run's way to the user's office: the pipe it speaks on, the one office
// it may start, and what it leaves when the launcher ends. What to do is the
// run's plan's to say (office_rules/run_plan.h: the start and its budget,
// what a give-up does to the office, what becomes of it at the end); this is
// its adapter: it looks at the pipe, the started process and the desktop,
// reports what it saw, and carries out what the plan says.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/options.h"
#include "platform/office_rules/run_plan.h"
#include "platform/office_rules/run_record.h"
#include "support/status.h"

namespace spc::libreoffice {

class OfficeRun {
 public:
  explicit OfficeRun(Options options);
  // What becomes of the office is the plan's to say: an office this run
  // started and that holds no document is ended; any other is left as it
  // is.
  ~OfficeRun();
  OfficeRun(const OfficeRun&) = delete;
  OfficeRun& operator=(const OfficeRun&) = delete;

  // A connection to the office: the one answering on the pipe, or one
  // started for it. At most one office is started per run and the waits of
  // all calls together stay within the options' start timeout; once the run
  // has given up, every call fails at once. Fails with kClassNotRegistered.
  Expected<std::shared_ptr<OfficeSession>> Connect();

  // Readies the office ahead of Connect while the launcher waits for its
  // user (in the Open dialog). The first call connects to the office that
  // answers on the pipe, or starts one, as Connect would, with the same
  // budget of time; later calls move an office so started on: a connection
  // once it answers, its question to its user brought forward, its budget
  // kept while it asks. Never waits, and does nothing once the run has
  // given up.
  void Prepare();

  // The connection to the office once it has answered, while the run keeps
  // it; null before.
  const std::shared_ptr<OfficeSession>& connected() const { return session_; }
  // The same for the work of the run's end, its calls bounded as the run's
  // own end bounds them (a silent or busy office is waited for 10 s at most,
  // whatever the launcher's end request); null when there is none, or when
  // it was given up.
  std::shared_ptr<OfficeSession> ForTheEnd();

  // The run's plan, which the load ahead (workbook_preload.h) also follows:
  // it loads nothing once the run has given up.
  office::RunPlan& plan() { return plan_; }

  // What the run did to the office, which the automation's objects write.
  const std::shared_ptr<office::RunRecord>& record() const { return record_; }

 private:
  // The office answering on the pipe, else one started for it (then
  // kClassNotRegistered until it answers).
  Expected<std::shared_ptr<OfficeSession>> ConnectOrStartOffice();
  Expected<std::shared_ptr<OfficeSession>> WaitForStartedOffice();
  // One look at the started office: a connection once it answers; nothing
  // while it starts or once the run has given up (the plan says which).
  std::shared_ptr<OfficeSession> LookAtStartedOffice();
  // Asks the desktop whether the started office shows a question, and
  // tells the start.
  void AskDesktop(std::chrono::steady_clock::time_point now);
  // A look at the attempt to reach the office on the pipe, which goes on
  // on a thread of its own between looks; one is begun when none goes on
  // and the pipe's socket is there. A connection made is kept for the calls
  // after. kClassNotRegistered while the attempt goes on.
  Expected<std::shared_ptr<OfficeSession>> PollPipeConnection();
  // The same, waiting for the attempt's end, within the call bound.
  Expected<std::shared_ptr<OfficeSession>> WaitForPipeConnection();
  // A connection given up by one of its calls (silence, busy, an end
  // request) gives the run up for that reason.
  void TakeInAbandonedConnection();
  // The run gives up, whatever found the reason: the plan says what becomes
  // of the soffice it started.
  void GiveUp(office::OfficeStart::Reason reason);
  Status Failure() const;
  void BoundForTheEnd(OfficeSession& session) const;
  // The plan's end for the office this run started, step by step;
  // `session` is the run's connection to it, if any.
  void EndOfficeStartedForNothing(OfficeSession* session);
  // A new connection to the office on the pipe, made within `bound`; null
  // when none could be.
  std::shared_ptr<OfficeSession> ConnectWithin(std::chrono::steady_clock::duration bound);
  // Has the office that holds `pipe` close it (soffice --unaccept).
  void Withdraw(const std::string& pipe);

  Options options_;
  std::string pipe_;
  // The soffice this run started, while it has not been reaped.
  std::optional<pid_t> started_;
  office::RunPlan plan_;
  std::shared_ptr<office::RunRecord> record_ = std::make_shared<office::RunRecord>();
  // The last connection, reused while the office answers on it, and kept to
  // the end to tell what the office holds.
  std::shared_ptr<OfficeSession> session_;
  // The attempt to reach the office that goes on, if any.
  std::unique_ptr<ConnectAttempt> attempt_;
};

}  // namespace spc::libreoffice
