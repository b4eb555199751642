#include "platform/libreoffice/office_run.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/libreoffice/office_pipe.h"
#include "platform/libreoffice/office_process.h"
#include "platform/libreoffice/office_warm_up.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace {

using Clock = std::chrono::steady_clock;

// How often the pipe's socket is looked at while the office starts: a look
// is one lstat, which costs next to nothing.
constexpr std::chrono::milliseconds kLookInterval{20};
// How often a connection is attempted once the socket is there: soon again
// after the first attempt (an office that has just bound its socket is
// about to answer), then less and less often, a few times a second at most,
// whatever answers there.
constexpr std::chrono::milliseconds kFirstAttemptSpacing{50};
constexpr std::chrono::milliseconds kAttemptInterval{250};
// How often the desktop is asked whether the starting office shows a
// question to its user: a handful of round trips to the display server.
constexpr std::chrono::milliseconds kQuestionInterval{100};
// How long an office asked to end may take before it is made to.
constexpr std::chrono::seconds kEndTimeout{10};

}  // namespace

OfficeRun::OfficeRun(Options options) : options_(std::move(options)) {}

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

void OfficeRun::EndOfficeStartedForNothing(OfficeSession* session) {
  if (!started_ || !startedIsOffice_) return;
  if (PollChild(*started_) != ChildState::kRunning) return;  // gone
  // The office this run started is still there. It holds the user's
  // workbook once one was opened in it, or is about to once a load of it
  // began (a call given up in the middle of the load leaves the load going
  // on): it is left to the user.
  if (session && (session->openedWorkbook() || session->loadUnderWay())) return;
  // Else it is ended when it holds nothing of the user's: asked, within a
  // bound, also when the launcher ends on a signal.
  if (session && session->abandoned() == OfficeSession::Abandoned::kNo) {
    // Bounded: the launcher's end does not wait on an office that keeps busy.
    session->SetLimits({kEndTimeout, -1, /*busyIsAlive=*/false});
    if (session->HoldsDocuments()) return;
    const bool ending = session->abandoned() == OfficeSession::Abandoned::kNo && session->Terminate();
    if (ending && WaitChild(*started_, kEndTimeout)) return;
  }
  // An office that never answered, that stopped answering, that was
  // left in the middle of a call because the launcher ends, or that does not
  // end when asked holds nothing this run gave it.
  EndDetached(*started_);
  if (CheckPipe(pipe_) == PipeState::kOwn) ::unlink(PipeSocketPath(pipe_).c_str());
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::Connect() {
  if (session_) {
    // A connection given up (an office that stopped answering, a launcher
    // that ends) is not tried again.
    if (session_->abandoned() == OfficeSession::Abandoned::kNo && session_->Alive()) return session_;
    if (session_->abandoned() != OfficeSession::Abandoned::kNo) gaveUp_ = true;
  }
  if (gaveUp_) return Status(code::kClassNotRegistered);
  if (Expected<std::shared_ptr<OfficeSession>> session = ConnectOrStartOffice(); session || gaveUp_ || !started_)
    return session;
  return WaitForStartedOffice();
}

void OfficeRun::Prepare() {
  // Nothing to do once there is a connection: the next Connect looks at it.
  if (gaveUp_ || session_) return;
  if (!started_) {
    // Reached or started as Connect would; a connection made is kept for it.
    (void)ConnectOrStartOffice();
    return;
  }
  const Look look = PollStartedOffice();
  // The office this run started came up while the user still chooses.
  if (look.session && startedIsOffice_) WarmUp(*look.session);
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::ConnectOrStartOffice() {
  if (EndRequested()) {
    // The launcher is ending: no office is reached or started any more.
    GiveUp();
    return Status(code::kClassNotRegistered, "starting the office", "the launcher is ending");
  }

  if (pipe_.empty()) {
    pipe_ = options_.pipeName;
    // A socket at the usual place that is not the user's own: this run
    // speaks on a pipe of its own instead; the office started for it hands
    // the pipe over to the user's running office, if there is one.
    if (CheckPipe(pipe_) == PipeState::kForeign) pipe_ = UnpredictablePipeName();
  }

  if (Expected<std::shared_ptr<OfficeSession>> session = WaitForPipeConnection()) return session;
  if (started_) return Status(code::kClassNotRegistered);
  // The office binds its pipe's socket with its umask: one under which
  // nobody else may write to it. The launcher's own umask is back at once
  // (the office started has its own from then on).
  const mode_t umask = ::umask(0);
  ::umask(PipeUmask(umask));
  Expected<pid_t> started = StartDetached(options_.soffice, OfficeArguments(pipe_), options_.officeEnvironment);
  ::umask(umask);
  if (!started) {
    gaveUp_ = true;
    return Status(started.status().code(), "starting the office", options_.soffice + " cannot be run");
  }
  started_ = *started;
  const Clock::time_point now = Clock::now();
  deadline_ = now + options_.startTimeout;
  lastLook_ = now;
  // The first attempt as soon as the office's socket appears.
  nextAttempt_ = now;
  attemptSpacing_ = kFirstAttemptSpacing;
  nextQuestionLook_ = now;
  return Status(code::kClassNotRegistered);
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::WaitForStartedOffice() {
  for (;;) {
    const Look look = PollStartedOffice();
    if (look.session) return look.session;
    if (look.failure) return Status(code::kClassNotRegistered, "starting the office", look.failure);
    if (!Pause(std::min<Clock::duration>(kLookInterval, *deadline_ - Clock::now()))) {
      GiveUp();
      return Status(code::kClassNotRegistered, "starting the office", "the launcher is ending");
    }
  }
}

OfficeRun::Look OfficeRun::PollStartedOffice() {
  const Clock::time_point now = Clock::now();
  // The time a question of the office's stands on screen is its user's, not
  // the office's: the budget waits with it.
  if (asking_) *deadline_ += now - lastLook_;
  lastLook_ = now;

  if (attempt_ || (now >= nextAttempt_ && CheckPipe(pipe_) == PipeState::kOwn)) {
    if (!attempt_) {
      nextAttempt_ = now + attemptSpacing_;
      attemptSpacing_ = std::min<Clock::duration>(2 * attemptSpacing_, kAttemptInterval);
    }
    if (Expected<std::shared_ptr<OfficeSession>> session = PollPipeConnection()) return Answered(*session);
  }
  if (startedIsOffice_) {
    switch (PollChild(*started_)) {
      case ChildState::kRunning:
        break;
      case ChildState::kFailed:
        // Died before it answered (or its user refused to let it start):
        // no office will come.
        if (Expected<std::shared_ptr<OfficeSession>> session = WaitForPipeConnection()) return Answered(*session);
        GiveUp();
        failure_ = options_.soffice + " ended before it answered";
        return {nullptr, failure_.c_str()};
      case ChildState::kExitedOk:
        // Handed over to an office that already runs: it answers soon or not
        // at all.
        startedIsOffice_ = false;
        deadline_ = std::min(*deadline_, now + options_.handOverTimeout);
        break;
    }
  }
  if (options_.questions && startedIsOffice_ && now >= nextQuestionLook_) {
    nextQuestionLook_ = now + kQuestionInterval;
    asking_ = options_.questions->Asking(*started_);
  }
  if (Clock::now() >= *deadline_) {
    GiveUp();
    failure_ = "no answer on the pipe " + pipe_ + " in time";
    return {nullptr, failure_.c_str()};
  }
  return {};
}

OfficeRun::Look OfficeRun::Answered(std::shared_ptr<OfficeSession> session) {
  // A question that came and went: the keyboard goes back to where it was,
  // also when the office answers at once.
  if (asking_ && options_.questions) asking_ = options_.questions->Asking(*started_);
  return {std::move(session), nullptr};
}

bool OfficeRun::EndRequested() const { return !Pause(Clock::duration::zero()); }

bool OfficeRun::Pause(std::chrono::steady_clock::duration duration) const {
  if (options_.endRequest < 0) {
    std::this_thread::sleep_for(duration);
    return true;
  }
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  pollfd request{options_.endRequest, POLLIN, 0};
  const int ready = ::poll(&request, 1, static_cast<int>(std::max<decltype(milliseconds)>(milliseconds, 0)));
  // A signal that interrupts the pause is seen on the next look.
  return !(ready > 0 && (request.revents & (POLLIN | POLLHUP)) != 0);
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
    // Every call on the connection is bounded, and gives up when the
    // launcher is to end.
    (**result)->SetLimits({options_.callTimeout, options_.endRequest, /*busyIsAlive=*/true});
    session_ = **result;
  }
  return *result;
}

Expected<std::shared_ptr<OfficeSession>> OfficeRun::WaitForPipeConnection() {
  const Clock::time_point until = Clock::now() + options_.callTimeout;
  for (;;) {
    Expected<std::shared_ptr<OfficeSession>> session = PollPipeConnection();
    if (session || !attempt_) return session;
    if (Clock::now() >= until || !Pause(kLookInterval)) {
      // An office that took its pipe and does not answer on it.
      attempt_.reset();
      return Status(code::kClassNotRegistered);
    }
  }
}

void OfficeRun::GiveUp() {
  gaveUp_ = true;
  if (asking_ && options_.questions && started_) asking_ = options_.questions->Asking(*started_);
  if (started_ && startedIsOffice_) EndDetached(*started_);
  // After the office it may be waiting on has ended.
  attempt_.reset();
}

}  // namespace spc::libreoffice
