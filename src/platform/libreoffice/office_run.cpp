#include "platform/libreoffice/office_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/libreoffice/office_warm_up.h"
#include "platform/office_host/office_activity.h"
#include "platform/office_host/office_pipe.h"
#include "platform/office_host/office_process.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace {

using Clock = std::chrono::steady_clock;
using Reason = office::OfficeStart::Reason;

// How often the pipe's socket is looked at while the office starts: a look
// is one lstat, which costs next to nothing.
constexpr std::chrono::milliseconds kLookInterval{20};
// The bounds of the run's end (office_rules/run_bounds.h).
const auto kEndTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(office::RunBounds{}.end);
const auto kFreshConnectionTimeout = office::RunBounds{}.freshConnection;

// The user's home folder, which names the office's profile.
std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode));
  return text;
}

office::StartBounds BoundsOf(const Options& options) {
  office::StartBounds bounds;
  bounds.start = options.startTimeout;
  bounds.handOver = options.handOverTimeout;
  return bounds;
}

}  // namespace

OfficeRun::OfficeRun(Options options) : options_(std::move(options)), plan_(BoundsOf(options_)) {}

OfficeRun::~OfficeRun() {
  // An attempt still under way is given up.
  attempt_.reset();
  const std::shared_ptr<OfficeSession> session = std::move(session_);
  EndOfficeStartedForNothing(session.get());
  // The connection's threads end before the launcher does: a call of the
  // office's that came during the process's own end would meet a runtime
  // already taken down.
  if (session) session->Close();
}

std::shared_ptr<OfficeSession> OfficeRun::ForTheEnd() {
  if (!session_ || session_->abandoned() != OfficeSession::Abandoned::kNo) return nullptr;
  BoundForTheEnd(*session_);
  return session_;
}

void OfficeRun::BoundForTheEnd(OfficeSession& session) const {
  // Bounded, whatever the launcher's end request: the launcher's end does not
  // wait on an office that keeps busy, and a signal still lets it tidy up.
  session.SetLimits({{.silence = kEndTimeout, .busyIsAlive = false}, {}, options_.whileWaiting, nullptr});
}

void OfficeRun::EndOfficeStartedForNothing(OfficeSession* session) {
  const bool usable = session != nullptr && session->abandoned() == OfficeSession::Abandoned::kNo;
  const office::EndSight sight{.stillRuns = started_ && PollChild(*started_) == ChildState::kRunning,
                               .connected = usable,
                               .silentWhenGivenUp = session ? session->silenceWhenAbandoned() : std::nullopt};
  std::shared_ptr<OfficeSession> fresh;
  for (office::AtEnd step = plan_.End(sight, *record_);;) {
    switch (step) {
      case office::AtEnd::kLeave:
        if (fresh) fresh->Close();
        return;
      case office::AtEnd::kAskAfresh:
        // The run's connection was given up (a call left on a signal): the
        // office is asked over a new one, bounded.
        fresh = ConnectWithin(kFreshConnectionTimeout);
        session = fresh.get();
        step = plan_.AfterFreshConnection(fresh != nullptr);
        break;
      case office::AtEnd::kAskWhatItHolds:
        BoundForTheEnd(*session);
        step = plan_.AfterAsking(session->HoldsDocuments());
        break;
      case office::AtEnd::kTerminate:
        step = plan_.AfterTerminate(session->abandoned() == OfficeSession::Abandoned::kNo && session->Terminate() &&
                                    WaitChild(*started_, kEndTimeout));
        break;
      case office::AtEnd::kEnd:
        // An office that never answered, or that holds nothing and did not
        // end when asked.
        EndDetached(*started_);
        if (CheckPipe(pipe_) == PipeState::kOwn) ::unlink(PipeSocketPath(pipe_).c_str());
        if (fresh) fresh->Close();
        return;
    }
  }
}

void OfficeRun::Withdraw(const std::string& pipe) {
  // The soffice started here hands the request to the running office and
  // ends; the office closes the pipe later, on its main thread: it is
  // withdrawn once its socket is gone. Both looked at within the end's
  // bound, and no longer once the launcher is to end.
  const Clock::time_point until = Clock::now() + kEndTimeout;
  const Expected<pid_t> withdrawing =
      StartDetached(options_.soffice, WithdrawArguments(pipe), options_.officeEnvironment);
  bool handing = withdrawing.ok();
  while (withdrawing) {
    if (handing && PollChild(*withdrawing) != ChildState::kRunning) handing = false;
    if (!handing && CheckPipe(pipe) != PipeState::kForeign) break;
    if (Clock::now() >= until || !options_.end.Sleep(kLookInterval)) break;
  }
  if (handing) EndDetached(*withdrawing);
  const bool gone = CheckPipe(pipe) != PipeState::kForeign;
  Note("the user's office holds the pipe " + pipe +
       " open to others: " + (gone ? "withdrawn" : "asked to withdraw it, but it still holds it"));
}

std::shared_ptr<OfficeSession> OfficeRun::ConnectWithin(Clock::duration bound) {
  if (CheckPipe(pipe_) != PipeState::kOwn) return nullptr;
  ConnectAttempt attempt(pipe_);
  const Clock::time_point until = Clock::now() + bound;
  for (;;) {
    if (std::optional<Expected<std::shared_ptr<OfficeSession>>> result = attempt.Poll()) {
      return *result ? **result : nullptr;
    }
    if (Clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(kLookInterval);
  }
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::Connect() {
  // A connection given up (an office that stopped answering, a launcher
  // that ends) is not tried again.
  if (session_ && session_->abandoned() == OfficeSession::Abandoned::kNo && session_->Alive()) return session_;
  TakeInAbandonedConnection();
  if (plan_.start().givenUp()) return Failure();
  if (Expected<std::shared_ptr<OfficeSession>> session = ConnectOrStartOffice();
      session || plan_.start().givenUp() || !started_) {
    return session;
  }
  return WaitForStartedOffice();
}

void OfficeRun::TakeInAbandonedConnection() {
  if (!session_ || plan_.start().givenUp()) return;
  // The run gives up as for any other reason: the plan leaves an office
  // that answered (the call given up may be a load of the user's workbook
  // that goes on in it).
  switch (session_->abandoned()) {
    case OfficeSession::Abandoned::kNo:
      break;
    case OfficeSession::Abandoned::kEnding:
      GiveUp(Reason::kEnding);
      break;
    case OfficeSession::Abandoned::kSilent:
      GiveUp(Reason::kStoppedAnswering);
      break;
    case OfficeSession::Abandoned::kBusy:
      GiveUp(Reason::kBusy);
      break;
  }
}

void OfficeRun::Prepare() {
  TakeInAbandonedConnection();
  // Nothing to do once there is a connection: the next Connect looks at it.
  if (plan_.start().givenUp() || session_) return;
  if (!started_) {
    // Reached or started as Connect would; a connection made is kept for it.
    (void)ConnectOrStartOffice();
    return;
  }
  const std::shared_ptr<OfficeSession> session = LookAtStartedOffice();
  // The office this run started came up while the user still chooses.
  if (session && plan_.startedTheOffice()) WarmUp(*session);
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::ConnectOrStartOffice() {
  if (options_.end.Requested()) {
    // The launcher is ending: no office is reached or started any more.
    GiveUp(Reason::kEnding);
    return Failure();
  }

  if (pipe_.empty()) {
    pipe_ = options_.pipeName;
    // A socket at the usual place that is not the user's own: withdrawn
    // when the user's own office holds it open (it took an earlier run's
    // pipe under a umask that opens it to others), and this run speaks on a
    // pipe of its own.
    if (CheckPipe(pipe_) == PipeState::kForeign) {
      const std::optional<pid_t> running = RunningOfficeOf(Home());
      if (running && ListenerOf(PipeSocketPath(pipe_)) == running) Withdraw(pipe_);
      pipe_ = UnpredictablePipeName();
    }
  }

  if (Expected<std::shared_ptr<OfficeSession>> session = WaitForPipeConnection()) return session;
  if (started_) return Status(code::kClassNotRegistered);
  // An office of the user's that already runs takes the pipe from the
  // soffice started here, and binds its socket with its own umask: one that
  // lets others write to it would open the user's office (whose macros run
  // as the user) to them. The pipe is not handed to it then, nor when its
  // umask cannot be read: only an office known to keep it private gets it.
  if (const std::optional<pid_t> running = RunningOfficeOf(Home())) {
    const std::optional<Credentials> its = CredentialsOf(*running);
    if (!its || !PipeWouldBeOwn(its->umask, its->group)) {
      GiveUp(Reason::kUnsafeOffice);
      return Status(code::kClassNotRegistered, "starting the office",
                    its ? "the user's running office would open its pipe to others (umask " + Octal(its->umask) +
                              ", group " + std::to_string(its->group) + ")"
                        : "the user's running office's umask cannot be read");
    }
  }
  // The office binds its pipe's socket with its umask: one under which
  // nobody else may write to it. The launcher's own umask is back at once
  // (the office started has its own from then on).
  const mode_t umask = ::umask(0);
  ::umask(PipeUmask(umask));
  Expected<pid_t> started = StartDetached(options_.soffice, OfficeArguments(pipe_), options_.officeEnvironment);
  ::umask(umask);
  if (!started) {
    GiveUp(Reason::kCannotRun);
    return Status(started.status().code(), "starting the office", options_.soffice + " cannot be run");
  }
  started_ = *started;
  plan_.Started(Clock::now());
  return Status(code::kClassNotRegistered);
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::WaitForStartedOffice() {
  for (;;) {
    if (std::shared_ptr<OfficeSession> session = LookAtStartedOffice()) return session;
    if (plan_.start().givenUp()) return Failure();
    if (options_.whileWaiting) options_.whileWaiting();
    if (!options_.end.Sleep(plan_.start().UntilNextLook(Clock::now(), kLookInterval))) {
      GiveUp(Reason::kEnding);
      return Failure();
    }
  }
}

std::shared_ptr<OfficeSession> OfficeRun::LookAtStartedOffice() {
  if (plan_.start().givenUp()) return nullptr;
  const Clock::time_point now = Clock::now();
  plan_.start().Look(now);

  if (attempt_ || (plan_.start().AttemptDue(now) && CheckPipe(pipe_) == PipeState::kOwn)) {
    if (!attempt_) plan_.start().Attempted(now);
    if (Expected<std::shared_ptr<OfficeSession>> session = PollPipeConnection()) return *session;
  }
  if (plan_.start().startedIsOffice()) {
    switch (PollChild(*started_)) {
      case ChildState::kRunning:
        break;
      case ChildState::kFailed:
        // Died before it answered (or its user refused to let it start):
        // no office will come, unless it answered at the last moment.
        if (Expected<std::shared_ptr<OfficeSession>> session = WaitForPipeConnection()) return *session;
        GiveUp(Reason::kEndedBeforeAnswer);
        return nullptr;
      case ChildState::kExitedOk:
        // Handed over to an office that already runs: it answers soon or not
        // at all.
        plan_.start().Exited(true, now);
        break;
    }
  }
  // The office that ran took the pipe, but not as the user's alone: it is
  // withdrawn, and not spoken to.
  if (!plan_.start().startedIsOffice() && CheckPipe(pipe_) == PipeState::kForeign) {
    Withdraw(pipe_);
    GiveUp(Reason::kUnsafeOffice);
    return nullptr;
  }
  if (options_.questions && plan_.start().QuestionLookDue(now)) AskDesktop(now);
  if (plan_.start().Expire(Clock::now())) GiveUp(Reason::kNoAnswerInTime);
  return nullptr;
}

void OfficeRun::AskDesktop(Clock::time_point now) { plan_.start().Asked(options_.questions->Asking(*started_), now); }

Status OfficeRun::Failure() const {
  std::string why(office::Describe(plan_.start().reason()));
  if (plan_.start().reason() == Reason::kNoAnswerInTime) why = "no answer on the pipe " + pipe_ + " in time";
  if (plan_.start().reason() == Reason::kEndedBeforeAnswer) why = options_.soffice + " ended before it answered";
  return Status(code::kClassNotRegistered, "starting the office", why);
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::PollPipeConnection() {
  if (!attempt_) {
    // Nothing to speak to: no attempt.
    if (CheckPipe(pipe_) != PipeState::kOwn) return Status(code::kClassNotRegistered);
    attempt_ = std::make_unique<ConnectAttempt>(pipe_);
  }
  std::optional<Expected<std::shared_ptr<OfficeSession>>> result = attempt_->Poll();
  if (!result) return Status(code::kClassNotRegistered);  // goes on
  attempt_.reset();
  if (*result) {
    // The office that answers is the one this run started only when it
    // runs in the started soffice's session; any other (the user's own,
    // which took the pipe over) is never ended by the run.
    const std::optional<pid_t> listener = (**result)->office();
    const bool theStartedOne = started_ && listener && ::getsid(*listener) == *started_;
    if (plan_.startedTheOffice() && !theStartedOne) {
      Note("the office that answers is not the one the launcher started: it is left to its user");
    }
    // A question that came and went: the keyboard goes back to where it
    // was, also when the office answers at once.
    if (plan_.start().asking() && options_.questions) AskDesktop(Clock::now());
    plan_.Answered(theStartedOne);
    // Every call on the connection is bounded, and gives up when the
    // launcher is to end.
    (**result)->SetLimits({{.silence = options_.callTimeout, .busyIsAlive = true, .ceiling = options_.busyCeiling},
                           options_.end,
                           options_.whileWaiting,
                           options_.questions});
    session_ = **result;
  }
  return *result;
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::WaitForPipeConnection() {
  const Clock::time_point until = Clock::now() + options_.callTimeout;
  for (;;) {
    Expected<std::shared_ptr<OfficeSession>> session = PollPipeConnection();
    if (session || !attempt_) return session;
    if (Clock::now() >= until || !options_.end.Sleep(kLookInterval)) {
      // An office that took its pipe and does not answer on it.
      attempt_.reset();
      return Status(code::kClassNotRegistered);
    }
  }
}

void OfficeRun::GiveUp(Reason reason) {
  const bool wasAsking = plan_.start().asking();
  const office::RunPlan::OnGiveUp onGiveUp = plan_.GiveUp(reason);
  // The keyboard goes back from a question that is left on screen.
  if (wasAsking && options_.questions && started_) (void)options_.questions->Asking(*started_);
  if (onGiveUp == office::RunPlan::OnGiveUp::kEnd) EndDetached(*started_);
  // After the office it may be waiting on has ended.
  attempt_.reset();
}

}  // namespace spc::libreoffice
