#include "platform/libreoffice/workbook_macros.h"

#include <atomic>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cppuhelper/implbase1.hxx>
#include <memory>
#include <rtl/ref.hxx>
#include <thread>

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

// How often the launcher looks whether the open event has been dealt with.
constexpr std::chrono::milliseconds kLookInterval{50};

// Set by the office's main loop once it has finished the broadcast of the
// open event: a callback posted while it broadcasts runs after every
// listener has had the event, the office's VBA event processor among them.
class Handled final : public cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  explicit Handled(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  void SAL_CALL notify(const Any&) override { flag_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// Hears the document's events, the office calling in on its main thread.
class OpenEventWatch final : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
 public:
  explicit OpenEventWatch(Reference<uno::XComponentContext> context) : context_(std::move(context)) {}

  void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
    if (event.EventName != "OnLoad") return;
    try {
      css::awt::AsyncCallback::create(context_)->addCallback(new Handled(handled_), Any());
    } catch (const uno::Exception&) {
    }
  }
  void SAL_CALL disposing(const css::lang::EventObject&) override {}

  bool handled() const { return handled_->load(); }

 private:
  Reference<uno::XComponentContext> context_;
  std::shared_ptr<std::atomic<bool>> handled_ = std::make_shared<std::atomic<bool>>(false);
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
    ShowAndRaise(document);
    return Status(kOk);
  }));

  // The office raises the event once its main loop is idle again.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!watch->handled() && std::chrono::steady_clock::now() < deadline) {
    SPC_TRY(session.OnMainThread("waiting for the workbook's open event", [] { return Status(kOk); }));
    std::this_thread::sleep_for(kLookInterval);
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
