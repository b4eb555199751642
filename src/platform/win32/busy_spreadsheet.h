// A spreadsheet application that turns the launcher's calls away while it is
// busy (starting with slow add-ins, a dialog of its own up) is asked again,
// under the rule of office_rules/turned_away.h, and given up only when that
// rule's patience is over.
//
// A call can be turned away in two places. Across processes, COM asks the
// calling apartment's message filter what to do (RetryRejectedCall): the
// filter registered here answers with the rule's wait, and, once the
// patience is over, cancels the call, which then fails with
// RPC_E_CALL_REJECTED. And a call may come back with RPC_E_CALL_REJECTED or
// RPC_E_SERVERCALL_RETRYLATER itself (an apartment without the filter, a
// server in the caller's own process): BusyPatience::Call makes such a call
// again, keeping the launcher's window painted meanwhile. A call given up
// fails with code::kTurnedAway: it never ran.
#pragma once

#include <functional>
#include <memory>

#include "platform/office_rules/turned_away.h"
#include "platform/win32/windows_api.h"
#include "support/status.h"

namespace spc::win32 {

using Clock = office::Clock;

// Whether a call's result means that the application turned it away.
bool TurnedAway(HRESULT hr);

class BusyPatience {
 public:
  struct Time {
    std::function<Clock::time_point()> now;
    // Waits that long, the launcher's window painted meanwhile.
    std::function<void(Clock::duration)> wait;
  };
  // The system's clock, and a wait that paints the windows of this thread.
  static Time SystemTime();

  explicit BusyPatience(office::CallBounds bounds = {}, Time time = SystemTime())
      : calls_(bounds), time_(std::move(time)) {}

  // Makes `call` (a function returning an HRESULT) until the application
  // takes it or the patience is over: its own result, or
  // code::kTurnedAway's HRESULT when it was turned away to the end.
  template <class F>
  HRESULT Call(F&& call) {
    const Clock::time_point asked = time_.now();
    for (;;) {
      const HRESULT hr = call();
      if (!TurnedAway(hr)) {
        calls_.Taken();
        return hr;
      }
      const std::optional<Clock::duration> wait = calls_.TurnedAway(asked, time_.now());
      if (!wait) return static_cast<HRESULT>(code::kTurnedAway);
      time_.wait(*wait);
    }
  }

  // The message filter's question: a call made `elapsedMs` ago was turned
  // away. The milliseconds to wait before COM makes it again, or -1 to
  // cancel it.
  DWORD RetryRejectedCall(DWORD elapsedMs);

 private:
  office::TurnedAwayCalls calls_;
  Time time_;
};

// The message filter of the apartment it is registered in, over a
// BusyPatience. Incoming calls are all handled; a message that arrives while
// a call waits for its answer is left to the default processing (the window
// is painted, input waits).
class BusyMessageFilter final : public IMessageFilter {
 public:
  explicit BusyMessageFilter(std::shared_ptr<BusyPatience> patience) : patience_(std::move(patience)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD elapsedMs,
                                             LPINTERFACEINFO info) override;
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD elapsedMs, DWORD rejectType) override;
  DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD elapsedMs, DWORD pendingType) override;

 private:
  ~BusyMessageFilter() = default;
  LONG refs_ = 1;
  std::shared_ptr<BusyPatience> patience_;
};

// The filter registered in the calling thread's apartment for as long as
// this lives; the filter it replaced is put back afterwards. Where the
// thread's apartment takes no filter (not a single-threaded one), nothing is
// registered and registered() says so.
class MessageFilterRegistration {
 public:
  explicit MessageFilterRegistration(std::shared_ptr<BusyPatience> patience);
  ~MessageFilterRegistration();
  MessageFilterRegistration(const MessageFilterRegistration&) = delete;
  MessageFilterRegistration& operator=(const MessageFilterRegistration&) = delete;

  bool registered() const { return registered_; }

 private:
  bool registered_ = false;
  IMessageFilter* previous_ = nullptr;
};

}  // namespace spc::win32
