// One UNO connection to the user's office, shared by every automation object
// of the process: the global object and each "new instance" reach the same
// office and its desktop. What the run did to the office is the run's own
// record (office_rules/run_record.h), not the connection's.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/libreoffice/main_thread_call.h"
#include "platform/office_rules/run_record.h"
#include "support/status.h"

namespace spc::libreoffice {

class OfficeSession {
 public:
  // One attempt to reach the office answering on `pipe`, when the socket
  // there is the user's own. Fails with kClassNotRegistered when nothing
  // (trusted) answers.
  static Expected<std::shared_ptr<OfficeSession>> Connect(const std::string& pipe);
  // The same, handing the connection to `opened` as soon as it is made:
  // closing it makes the attempt fail at once.
  static Expected<std::shared_ptr<OfficeSession>> Connect(
      const std::string& pipe, const std::function<void(css::uno::Reference<css::connection::XConnection>)>& opened);

  OfficeSession(css::uno::Reference<css::lang::XComponent> bridge,
                css::uno::Reference<css::uno::XComponentContext> context,
                css::uno::Reference<css::frame::XDesktop2> desktop);
  // Releases the office's objects and the bridge, which ends once no proxy
  // of it is left; the office, its windows and its documents stay.
  ~OfficeSession();
  OfficeSession(const OfficeSession&) = delete;
  OfficeSession& operator=(const OfficeSession&) = delete;

  // Runs `work` on the office's main thread (main_thread_call.h): every
  // call into the office that may create, show, raise or activate a window,
  // or run a macro, is made inside such work. Fails naming `call` when the
  // office cannot be asked, when it gives no sign of life within the
  // session's limits, when it stays busy without progress beyond them
  // (code::kBusy), or when the launcher is asked to end meanwhile; in the
  // last three cases the connection is closed (abandoned) and every later
  // call fails at once. Otherwise gives the work's own status.
  Status OnMainThread(std::string_view call, const std::function<Status()>& work);
  // Hands `work` to the office's main thread without waiting for it; work
  // run afterwards waits for it.
  void Post(std::function<void()> work);
  void SetLimits(const CallLimits& limits) { limits_ = limits; }
  // The launcher's request to end, which the session's waits give way to.
  const posix::EndRequest& end() const { return limits_.end; }

  // Why the connection was closed by the launcher, if it was.
  enum class Abandoned { kNo, kSilent, kBusy, kEnding };
  Abandoned abandoned() const { return abandoned_; }
  // How long the office's main loop had run none of the launcher's callbacks
  // when the connection was given up; nothing when it never ran one, or the
  // connection was not given up.
  std::optional<std::chrono::steady_clock::duration> silenceWhenAbandoned() const { return silenceWhenAbandoned_; }

  // Ends the connection for good, at the end of the launcher's run: its
  // threads are gone when this returns, and no call of the office's can
  // reach the launcher any more. The office, its windows and documents stay.
  void Close();

  // Whether the office still answers over this connection.
  bool Alive();
  // Whether the office holds any document, hidden ones included; kUnknown
  // when it does not say.
  office::Holding HoldsDocuments();
  // Asks the office to end; false when it refuses.
  bool Terminate();

  // The process listening on the connection's pipe, when it could be found.
  std::optional<pid_t> office() const { return office_; }
  const css::uno::Reference<css::uno::XComponentContext>& context() const { return context_; }
  const css::uno::Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }

 private:
  // Ends the bridge: its threads are joined and every call waiting on it
  // fails at once.
  void DisposeBridge();

  css::uno::Reference<css::lang::XComponent> bridge_;
  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  CallLimits limits_;
  // The office's process, when it could be found: a call that waits on a
  // busy office goes on while it works (office_activity.h).
  std::optional<pid_t> office_;
  Abandoned abandoned_ = Abandoned::kNo;
  std::optional<std::chrono::steady_clock::duration> silenceWhenAbandoned_;
  // Declared last: destroyed first, once no work is posted any more.
  OfficeMainThread mainThread_;
};

// One attempt to reach the office on `pipe`, made on a thread of its own: an
// office that has bound its pipe but is still starting, or that is stuck,
// answers late or never, and the launcher goes on meanwhile.
class ConnectAttempt {
 public:
  explicit ConnectAttempt(const std::string& pipe);
  // Gives the attempt up if it goes on, and waits for its thread.
  ~ConnectAttempt();
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  // The attempt's result once it is over; nothing while it goes on.
  std::optional<Expected<std::shared_ptr<OfficeSession>>> Poll();
  // Closes the attempt's connection, if it has one: it then ends at once,
  // failed.
  void Abandon();

 private:
  struct Shared {
    std::mutex mutex;
    css::uno::Reference<css::connection::XConnection> connection;
    std::optional<Expected<std::shared_ptr<OfficeSession>>> result;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Whether `component` is an open spreadsheet document.
bool IsSpreadsheet(const css::uno::Reference<css::uno::XInterface>& component);

}  // namespace spc::libreoffice
