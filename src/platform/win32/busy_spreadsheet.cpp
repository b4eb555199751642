#include "platform/win32/busy_spreadsheet.h"

#include <algorithm>

namespace spc::win32 {

bool TurnedAway(HRESULT hr) { return hr == RPC_E_CALL_REJECTED || hr == RPC_E_SERVERCALL_RETRYLATER; }

namespace {

// Waits `duration`, painting this thread's windows and answering the
// messages sent to them meanwhile; input stays queued for later.
void PaintedWait(Clock::duration duration) {
  const Clock::time_point until = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_PAINT | QS_SENDMESSAGE);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

}  // namespace

BusyPatience::Time BusyPatience::SystemTime() {
  return {[] { return Clock::now(); }, PaintedWait};
}

DWORD BusyPatience::RetryRejectedCall(DWORD elapsedMs) {
  const Clock::time_point now = time_.now();
  const std::optional<Clock::duration> wait = calls_.TurnedAway(now - std::chrono::milliseconds(elapsedMs), now);
  if (!wait) return static_cast<DWORD>(-1);
  // COM makes the call again at once for a wait under 100 ms.
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
}

HRESULT STDMETHODCALLTYPE BusyMessageFilter::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
    *out = static_cast<IMessageFilter*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE BusyMessageFilter::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE BusyMessageFilter::Release() {
  const LONG refs = ::InterlockedDecrement(&refs_);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

DWORD STDMETHODCALLTYPE BusyMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) {
  return SERVERCALL_ISHANDLED;
}

DWORD STDMETHODCALLTYPE BusyMessageFilter::RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD) {
  // Turned away for now (SERVERCALL_RETRYLATER) or rejected
  // (SERVERCALL_REJECTED): a busy application answers either way.
  return patience_->RetryRejectedCall(elapsedMs);
}

DWORD STDMETHODCALLTYPE BusyMessageFilter::MessagePending(HTASK, DWORD, DWORD) { return PENDINGMSG_WAITDEFPROCESS; }

MessageFilterRegistration::MessageFilterRegistration(std::shared_ptr<BusyPatience> patience) {
  auto* filter = new BusyMessageFilter(std::move(patience));
  registered_ = SUCCEEDED(::CoRegisterMessageFilter(filter, &previous_));
  // COM holds its own reference to a filter it registered.
  filter->Release();
}

MessageFilterRegistration::~MessageFilterRegistration() {
  if (!registered_) return;
  IMessageFilter* ours = nullptr;
  if (SUCCEEDED(::CoRegisterMessageFilter(previous_, &ours)) && ours != nullptr) ours->Release();
  if (previous_ != nullptr) previous_->Release();
}

}  // namespace spc::win32
