#include "platform/libreoffice/office_session.h"

#include <signal.h>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <mutex>
#include <rtl/bootstrap.hxx>

#include "platform/libreoffice/uno_text.h"
#include "platform/office_host/office_activity.h"
#include "platform/office_host/office_pipe.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using rtl::OUString;
using uno::Reference;
using uno::UNO_QUERY;

namespace {

// The process's own UNO environment, made once: just enough to open a
// connection and speak the remote protocol over it.
Reference<uno::XComponentContext> LocalContext() {
  static std::once_flag once;
  static Reference<uno::XComponentContext> context;
  std::call_once(once, [] {
    // The bridge writes to a socket whose other end is the office: an office
    // that ends (crashes, is killed, is closed by its user) must make the
    // next call fail with an exception, not end this process with SIGPIPE.
    // The launcher writes to no pipe of its own that would need the signal;
    // the office is started with the default disposition back.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    try {
      // Types and services come from the office installation; without this
      // the bootstrap looks next to the launcher's own executable.
      rtl::Bootstrap::setIniFilename("file://" SPC_LIBREOFFICE_PROGRAM "/fundamentalrc");
      context = cppu::defaultBootstrap_InitialComponentContext("file://" SPC_LIBREOFFICE_PROGRAM "/unorc");
    } catch (const uno::Exception&) {
      context.clear();
    }
  });
  return context;
}

// One attempt to reach an office on `pipe`; empty when nothing answers. The
// connection goes to `opened` as soon as it is made, before the office is
// asked anything over it.
std::unique_ptr<OfficeSession> TryConnect(const Reference<uno::XComponentContext>& local, const std::string& pipe,
                                          const std::function<void(Reference<css::connection::XConnection>)>& opened) {
  // What was under way when the attempt failed, for the diagnostics.
  const char* step = "connecting";
  try {
    const Reference<css::connection::XConnection> connection =
        css::connection::Connector::create(local)->connect(OUString::createFromAscii(("pipe,name=" + pipe).c_str()));
    if (opened) opened(connection);
    step = "asking for the office's context";
    const Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection, nullptr);
    const Reference<uno::XComponentContext> remote(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
    const Reference<css::lang::XComponent> bridge_component(bridge, UNO_QUERY);
    if (!remote.is()) {
      Note("the office on the pipe " + pipe + " gave no context");
      if (bridge_component.is()) bridge_component->dispose();
      return nullptr;
    }
    step = "asking for the office's desktop";
    Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(remote);
    return std::make_unique<OfficeSession>(bridge_component, remote, desktop);
  } catch (const uno::Exception& e) {
    Note("no connection to the office on the pipe " + pipe + " (" + step + "): " + MessageOf(e.Message).substr(0, 300));
    return nullptr;
  }
}

}  // namespace

ConnectAttempt::ConnectAttempt(const std::string& pipe) : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread([shared = shared_, pipe] {
    Expected<std::shared_ptr<OfficeSession>> session =
        OfficeSession::Connect(pipe, [&](Reference<css::connection::XConnection> connection) {
          std::lock_guard lock(shared->mutex);
          shared->connection = std::move(connection);
        });
    std::lock_guard lock(shared->mutex);
    shared->connection.clear();
    shared->result = std::move(session);
  });
}

ConnectAttempt::~ConnectAttempt() {
  Abandon();
  thread_.join();
}

std::optional<Expected<std::shared_ptr<OfficeSession>>> ConnectAttempt::Poll() {
  std::lock_guard lock(shared_->mutex);
  return shared_->result;
}

void ConnectAttempt::Abandon() {
  Reference<css::connection::XConnection> connection;
  {
    std::lock_guard lock(shared_->mutex);
    connection = shared_->connection;
  }
  if (!connection.is()) return;
  // The bridge over it then ends, and its first call fails.
  try {
    connection->close();
  } catch (const uno::Exception&) {
  }
}

bool IsSpreadsheet(const Reference<uno::XInterface>& component) {
  try {
    const Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
    return info.is() && info->supportsService("com.sun.star.sheet.SpreadsheetDocument");
  } catch (const uno::Exception&) {
    return false;
  }
}

Expected<std::shared_ptr<OfficeSession>> OfficeSession::Connect(const std::string& pipe) { return Connect(pipe, {}); }

Expected<std::shared_ptr<OfficeSession>> OfficeSession::Connect(
    const std::string& pipe, const std::function<void(Reference<css::connection::XConnection>)>& opened) {
  // Someone else's socket at the pipe's path is never spoken to.
  if (CheckPipe(pipe) != PipeState::kOwn) return Status(code::kClassNotRegistered);
  const Reference<uno::XComponentContext> local = LocalContext();
  if (!local.is()) return Status(code::kClassNotRegistered);
  std::unique_ptr<OfficeSession> session = TryConnect(local, pipe, opened);
  if (!session) return Status(code::kClassNotRegistered);
  session->office_ = ListenerOf(PipeSocketPath(pipe));
  return std::shared_ptr<OfficeSession>(std::move(session));
}

OfficeSession::OfficeSession(Reference<css::lang::XComponent> bridge, Reference<uno::XComponentContext> context,
                             Reference<css::frame::XDesktop2> desktop)
    : bridge_(std::move(bridge)), context_(context), desktop_(std::move(desktop)), mainThread_(std::move(context)) {}

OfficeSession::~OfficeSession() {
  // The bridge is released, not disposed: the process's UNO environment
  // keeps one proxy per remote object, and a later connection to the same
  // office (a new session, a second look at it) gets the proxies still
  // registered from this one. Disposing this bridge would break those
  // proxies under the other connection ("bridge already disposed", or a
  // write to a closed socket). The bridge ends by itself once no proxy of it
  // is left.
  // Work posted to an office that no longer takes it would hold the
  // posting thread, and this destructor, for good: its connection is
  // closed then, which ends the hand-over at once.
  if (!mainThread_.HandedOverWithin(limits_.bounds.silence, limits_.end)) DisposeBridge();
  desktop_.clear();
  context_.clear();
  bridge_.clear();
}

Status OfficeSession::OnMainThread(std::string_view call, const std::function<Status()>& work) {
  if (abandoned_ != Abandoned::kNo) return Status(code::kFail, call, "the connection to the office was given up");
  Status status = kOk;
  // Closing the connection releases every call waiting on it with an
  // exception. The office itself, its windows and documents stay.
  std::optional<ProcessActivity> activity;
  if (office_) activity.emplace(*office_);
  // With what it does, whether it waits for its user, as the desktop shows.
  const auto working = [&] {
    office::Work done = activity ? activity->Look() : office::Work{};
    if (limits_.desktop && office_) done.asksItsUser = limits_.desktop->AsksItsUser(*office_);
    return done;
  };
  const CallOutcome outcome = mainThread_.Run([&] { status = work(); }, limits_, [this] { DisposeBridge(); }, working);
  if (outcome == CallOutcome::kBusy || outcome == CallOutcome::kSilent || outcome == CallOutcome::kEnding) {
    if (const std::optional<std::chrono::steady_clock::time_point> sign = mainThread_.LastSignOfLife()) {
      silenceWhenAbandoned_ = std::chrono::steady_clock::now() - *sign;
    }
  }
  switch (outcome) {
    case CallOutcome::kDone:
      return status;
    case CallOutcome::kOfficeGone:
      return Status(code::kFail, call, "the office does not answer");
    case CallOutcome::kBusy:
      abandoned_ = Abandoned::kBusy;
      return Status(code::kBusy, call, "the office stayed busy without progress");
    case CallOutcome::kSilent:
      abandoned_ = Abandoned::kSilent;
      return Status(code::kFail, call, "the office gave no sign of life in time");
    case CallOutcome::kEnding:
      abandoned_ = Abandoned::kEnding;
      return Status(code::kFail, call, "the launcher is ending");
  }
  return Status(code::kFail, call);
}

void OfficeSession::Close() {
  if (abandoned_ == Abandoned::kNo) abandoned_ = Abandoned::kEnding;
  DisposeBridge();
}

void OfficeSession::DisposeBridge() {
  try {
    bridge_->dispose();
  } catch (const uno::Exception&) {
  }
}

void OfficeSession::Post(std::function<void()> work) {
  if (abandoned_ == Abandoned::kNo) mainThread_.Post(std::move(work));
}

office::Holding OfficeSession::HoldsDocuments() {
  std::optional<bool> holds;
  (void)OnMainThread("looking for documents", [&]() -> Status {
    try {
      holds = desktop_->getComponents()->createEnumeration()->hasMoreElements();
    } catch (const uno::Exception&) {
    }
    return kOk;
  });
  if (!holds) return office::Holding::kUnknown;
  return *holds ? office::Holding::kDocuments : office::Holding::kNothing;
}

bool OfficeSession::Terminate() {
  bool ending = false;
  (void)OnMainThread("ending the office", [&]() -> Status {
    try {
      ending = desktop_->terminate();
    } catch (const css::lang::DisposedException&) {
      // The bridge went down with the office: it is ending.
      ending = true;
    } catch (const uno::Exception&) {
    }
    return kOk;
  });
  return ending;
}

bool OfficeSession::Alive() {
  bool alive = false;
  (void)OnMainThread("asking the office", [&]() -> Status {
    try {
      alive = desktop_.is() && desktop_->getFrames().is();
    } catch (const uno::Exception&) {
    }
    return kOk;
  });
  return alive;
}

}  // namespace spc::libreoffice
