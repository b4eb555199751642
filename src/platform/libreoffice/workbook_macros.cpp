#include "platform/libreoffice/workbook_macros.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <condition_variable>
#include <cppuhelper/implbase1.hxx>
#include <memory>
#include <mutex>
#include <rtl/ref.hxx>
#include <string>

#include "platform/libreoffice/load_arguments.h"
#include "platform/libreoffice/run_procedure.h"
#include "platform/libreoffice/uno_text.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using css::beans::PropertyValue;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;

namespace {

// "N ms", the time since `start`, for the diagnostics.
std::string Since(std::chrono::steady_clock::time_point start) {
  return std::to_string(
             std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()) +
         " ms";
}

// How long the launcher waits for the open event between two looks at the
// office's signs of life (each also lets the launcher's window repaint).
constexpr std::chrono::milliseconds kLookInterval{50};

// What the office's callbacks tell the waiting launcher: whether the open
// event has been dealt with.
struct OpenEventState {
  std::mutex mutex;
  std::condition_variable changed;
  bool handled = false;
};

// Set by the office's main loop once it has finished the broadcast of the
// open event: a callback posted while it broadcasts runs after every
// listener has had the event, the office's VBA event processor among them.
// It wakes the launcher at once.
class Handled final : public cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  Handled(std::shared_ptr<OpenEventState> state, std::chrono::steady_clock::time_point shown)
      : state_(std::move(state)), shown_(shown) {}
  void SAL_CALL notify(const Any&) override {
    Note("its open event dealt with " + Since(shown_) + " after its show");
    std::lock_guard lock(state_->mutex);
    state_->handled = true;
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<OpenEventState> state_;
  std::chrono::steady_clock::time_point shown_;
};

// Hears the document's events, the office calling in on its main thread.
class OpenEventWatch final : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
 public:
  explicit OpenEventWatch(Reference<uno::XComponentContext> context) : context_(std::move(context)) {}

  void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
    Note("the workbook's event " + MessageOf(event.EventName) + " came " + Since(shown_) + " after its show");
    if (event.EventName != "OnLoad" || !context_.is()) return;
    try {
      css::awt::AsyncCallback::create(context_)->addCallback(new Handled(state_, shown_), Any());
    } catch (const uno::Exception&) {
    }
    // Needed no more; the office lets this listener go only later.
    context_.clear();
  }
  void SAL_CALL disposing(const css::lang::EventObject&) override {}

  bool handled() const {
    std::lock_guard lock(state_->mutex);
    return state_->handled;
  }
  // Waits up to `duration` for the open event to be dealt with.
  bool WaitHandled(std::chrono::milliseconds duration) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, duration, [&] { return state_->handled; });
  }

 private:
  Reference<uno::XComponentContext> context_;
  std::chrono::steady_clock::time_point shown_ = std::chrono::steady_clock::now();
  std::shared_ptr<OpenEventState> state_ = std::make_shared<OpenEventState>();
};

// One entry of the document's media descriptor, set after the load.
void SetDescriptor(const Reference<css::frame::XModel>& document, const char* name, const Any& value) {
  const PropertyValue property = Property(name, value);
  document->attachResource(document->getURL(), Sequence<PropertyValue>(&property, 1));
}

}  // namespace

Status ShowWithMacros(OfficeSession& session, const Reference<css::frame::XModel>& document,
                      std::chrono::milliseconds bound) {
  const TimedCall timed("showing the workbook with its macros");
  const rtl::Reference<OpenEventWatch> watch = new OpenEventWatch(session.context());
  const Reference<css::document::XDocumentEventListener> listener(watch.get());
  // Asked on the office's main thread: a query reaches the office, which may
  // be gone.
  Reference<css::document::XDocumentEventBroadcaster> events;
  SPC_TRY(session.OnMainThread("showing the workbook", [&] {
    try {
      events.set(document, UNO_QUERY);
      if (events.is()) events->addDocumentEventListener(listener);
      // A document loaded hidden gets no open event when it shows.
      SetDescriptor(document, "Hidden", Any(false));
    } catch (const uno::Exception&) {
    }
    {
      const TimedCall showing("showing and raising the workbook's window");
      ShowAndRaise(document);
    }
    return Status(kOk);
  }));

  // The office raises the event once its main loop is idle again; its
  // callback wakes the wait at once.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!watch->handled() && std::chrono::steady_clock::now() < deadline) {
    SPC_TRY(session.OnMainThread("waiting for the workbook's open event", [] { return Status(kOk); }));
    (void)watch->WaitHandled(kLookInterval);
  }

  return session.OnMainThread("allowing the workbook's macros", [&]() -> Status {
    try {
      if (events.is()) events->removeDocumentEventListener(listener);
      // Allowed before its open event, the office would run the open macros
      // itself when it comes.
      if (!watch->handled()) return Status(code::kFail, "allowing the workbook's macros", "no open event came");
      SetDescriptor(document, "MacroExecutionMode", Any(css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN));
      if (!MacrosAllowed(document)) return Status(code::kFail, "allowing the workbook's macros", "the office refuses");
    } catch (const uno::Exception& e) {
      return Status(code::kFail, "allowing the workbook's macros", MessageOf(e.Message));
    }
    return Status(kOk);
  });
}

bool MacrosAllowed(const Reference<css::frame::XModel>& document) {
  try {
    const Reference<css::document::XEmbeddedScripts> scripts(document, UNO_QUERY);
    return scripts.is() && scripts->getAllowMacroExecution();
  } catch (const uno::Exception&) {
    return false;
  }
}

}  // namespace spc::libreoffice
