// Work done in the office on its main thread, and waits for it that cannot
// hold the launcher for ever.
//
// The office creates, shows, raises and activates its windows safely only on
// its main thread. With its GTK plugin, a frame that becomes active builds
// its menu bar, which asks the system clipboard whether Paste is possible;
// GTK's clipboard runs GLib's main loop to wait for the answer, and a thread
// that serves a remote call cannot own that loop while the main thread waits
// for the same call: the two then wait for each other for good. So such work
// goes through the office's AsyncCallback service: the office's main loop
// calls back into the launcher, and every call the launcher makes while that
// callback runs comes back to the office with the main thread's identity,
// which UNO's bridge runs on the main thread itself.
//
// While the work is outstanding the launcher asks the office's main loop for
// a sign of life a few times a second (an empty callback). The loop gives it
// while the office shows a dialog, waits for its user or runs a macro, and
// not while it is stuck: a wait ends when the work is done, when the office
// has given no sign of life for a while, or when the launcher is asked to
// end. An office that is busy (its main thread works, or it waits on a file)
// gives signs of life too, as the caller tells (Run's `working`). How long
// the wait goes on is the rule of office_rules/call_watch.h.
#pragma once

#include <atomic>
#include <chrono>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/office_questions.h"
#include "platform/office_rules/call_watch.h"
#include "platform/posix/end_request.h"

namespace spc::libreoffice {

struct CallLimits {
  // How long the office may give no sign of life, and whether it is alive
  // while it works.
  office::CallBounds bounds;
  // When the launcher is asked to end, the wait gives up at once.
  posix::EndRequest end;
  // Called at least ten times a second while a call waits, on the waiting
  // thread: the launcher's window repaints meanwhile.
  std::function<void()> waiting;
  // What the desktop shows of the office, looked at with its work, on the
  // waiting thread: whether it waits for its user. None where the desktop's
  // windows cannot be seen.
  std::shared_ptr<OfficeQuestions> desktop;
};

enum class CallOutcome {
  kDone,        // the work ran to its end
  kOfficeGone,  // the office could not be asked (its connection is gone)
  kSilent,      // the office gave no sign of life within the limit
  kBusy,        // the office stayed busy without progress beyond the ceiling
  kEnding,      // the launcher was asked to end
};

class OfficeMainThread {
 public:
  explicit OfficeMainThread(css::uno::Reference<css::uno::XComponentContext> context);
  // Waits for work posted and not yet handed to the office: the owner makes
  // sure that ends (HandedOverWithin, else the connection closed).
  ~OfficeMainThread();
  OfficeMainThread(const OfficeMainThread&) = delete;
  OfficeMainThread& operator=(const OfficeMainThread&) = delete;

  // Runs `work` on the office's main thread and waits for it within
  // `limits`. When the wait gives up (kSilent, kEnding), `abandon` is called
  // first: it must close the connection under the work, so that whatever
  // the work is calling fails at once; the work is then waited for if it
  // had begun, and never begins afterwards (kBusy too: the office is left
  // to what it does). `working`, when given and the limits count a busy
  // office as alive, is asked about once a second what the office has done
  // since it was last asked. The limits' `waiting` is called while the call
  // waits.
  CallOutcome Run(const std::function<void()>& work, const CallLimits& limits, const std::function<void()>& abandon,
                  const std::function<office::Work()>& working = {});

  // Hands `work` to the office's main loop without waiting for it, not even
  // for work posted before (a stuck office never takes that): it runs
  // before any work handed over after it. The hand-over itself is a remote
  // call, made on a thread of this object's; a call run afterwards waits for
  // it within its own limits, never longer.
  void Post(std::function<void()> work);

  // Whether all work posted so far has been handed over within `bound`,
  // giving up at once on `end` (false: the office did not take it, and only
  // a closed connection ends the hand-over under way).
  bool HandedOverWithin(std::chrono::steady_clock::duration bound, const posix::EndRequest& end);

  // When the office's main loop last ran one of the launcher's callbacks
  // (work, posted work or a probe); nothing when it never did.
  std::optional<std::chrono::steady_clock::time_point> LastSignOfLife() const;

 private:
  // The posted work waiting for its hand-over, in order, and how much has
  // been handed over: what the posting thread and the calls share.
  struct Posting {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    std::uint64_t posted = 0;
    std::uint64_t handed = 0;
    bool closing = false;
  };

  css::uno::Reference<css::uno::XComponentContext> context_;
  std::shared_ptr<Posting> posting_ = std::make_shared<Posting>();
  // LastSignOfLife, as steady clock ticks (0: never), written by the
  // office's callbacks, which may come late.
  std::shared_ptr<std::atomic<std::chrono::steady_clock::rep>> lastSign_ =
      std::make_shared<std::atomic<std::chrono::steady_clock::rep>>(0);
  // Hands posted work over, one piece after the other; started with the
  // first post, joined by the destructor.
  std::thread poster_;
};

}  // namespace spc::libreoffice
