// This run's way to the user's office: the pipe it speaks on, the one office
// it may start, the one budget of time it waits for it, and what it leaves
// when the launcher ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/options.h"
#include "support/status.h"

namespace spc::libreoffice {

class OfficeRun {
 public:
  explicit OfficeRun(Options options);
  // An office this run started and that holds no document is ended: it was
  // started for the launcher alone, and nothing in it is the user's. An
  // office that ran before, that holds a document, or that is loading the
  // user's workbook (also one given up in the middle of the load) is left as
  // it is.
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

 private:
  // The office answering on the pipe, else one started for it (then
  // kClassNotRegistered until it answers).
  Expected<std::shared_ptr<OfficeSession>> ConnectOrStartOffice();
  Expected<std::shared_ptr<OfficeSession>> WaitForStartedOffice();
  // What one look at the started office found: a connection, a reason it
  // will not come (the run has then given up), or neither yet.
  struct Look {
    std::shared_ptr<OfficeSession> session;
    const char* failure = nullptr;
  };
  Look PollStartedOffice();
  Look Answered(std::shared_ptr<OfficeSession> session);
  // A look at the attempt to reach the office on the pipe, which goes on
  // on a thread of its own between looks; one is begun when none goes on
  // and the pipe's socket is there. A connection made is kept for the calls
  // after. kClassNotRegistered while the attempt goes on.
  Expected<std::shared_ptr<OfficeSession>> PollPipeConnection();
  // The same, waiting for the attempt's end, within the call bound.
  Expected<std::shared_ptr<OfficeSession>> WaitForPipeConnection();
  void GiveUp();
  // Ends the office this run started unless it holds something of the
  // user's; `session` is the run's connection to it, if any.
  void EndOfficeStartedForNothing(OfficeSession* session);
  // Whether the launcher has been asked to end (Options::endRequest).
  bool EndRequested() const;
  // Sleeps `duration`, less when the launcher is asked to end meanwhile:
  // false then.
  bool Pause(std::chrono::steady_clock::duration duration) const;

  Options options_;
  std::string pipe_;
  // The soffice this run started, while it has not been reaped.
  std::optional<pid_t> started_;
  // Whether it stayed to be the office (rather than handing over to one that
  // already ran and exiting).
  bool startedIsOffice_ = true;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool gaveUp_ = false;
  // The last connection, reused while the office answers on it, and kept to
  // the end to tell what the office holds.
  std::shared_ptr<OfficeSession> session_;
  // The attempt to reach the office that goes on, if any.
  std::unique_ptr<ConnectAttempt> attempt_;
  // The state of the wait for a started office: whether it asks its user
  // something, the last look at it, when to try the pipe next and how long
  // after that, when to look for a question next, and why it will not come.
  bool asking_ = false;
  std::chrono::steady_clock::time_point lastLook_;
  std::chrono::steady_clock::time_point nextAttempt_;
  std::chrono::steady_clock::duration attemptSpacing_{};
  std::chrono::steady_clock::time_point nextQuestionLook_;
  std::string failure_;
};

}  // namespace spc::libreoffice
