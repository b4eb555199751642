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

#include <chrono>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <thread>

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
  // Waits for work posted and not yet handed to the office.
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

  // Hands `work` to the office's main loop without waiting for it: it runs
  // before any work handed over after it.
  void Post(std::function<void()> work);

 private:
  css::uno::Reference<css::uno::XComponentContext> context_;
  // The thread that hands posted work over (a remote call), until joined.
  std::thread posting_;
};

}  // namespace spc::libreoffice
