#include "platform/libreoffice/run_procedure.h"

#include <algorithm>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <string>
#include <vector>

#include "platform/libreoffice/uno_text.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;

namespace {

// The office's Basic IDE windows: a macro that stops on a run-time error
// opens the IDE at the failing line, behind the office's error box.
std::vector<Reference<css::frame::XFrame>> BasicIdeFrames(OfficeSession& session) {
  std::vector<Reference<css::frame::XFrame>> ide;
  try {
    const Reference<css::container::XIndexAccess> frames(session.desktop()->getFrames(), UNO_QUERY);
    for (sal_Int32 i = 0; frames.is() && i < frames->getCount(); ++i) {
      const Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
      const Reference<css::frame::XController> controller = frame.is() ? frame->getController() : nullptr;
      const Reference<css::lang::XServiceInfo> model(controller.is() ? controller->getModel() : nullptr, UNO_QUERY);
      if (model.is() && model->supportsService("com.sun.star.script.BasicIDE")) ide.push_back(frame);
    }
  } catch (const uno::Exception&) {
  }
  return ide;
}

}  // namespace

void ShowAndRaise(const Reference<css::frame::XModel>& document) {
  try {
    const Reference<css::frame::XController> controller = document->getCurrentController();
    if (!controller.is()) return;
    const Reference<css::frame::XFrame> frame = controller->getFrame();
    if (!frame.is()) return;
    const Reference<css::awt::XWindow> window = frame->getContainerWindow();
    if (!window.is()) return;
    window->setVisible(true);
    const Reference<css::awt::XTopWindow> top(window, UNO_QUERY);
    if (top.is()) top->toFront();
    frame->activate();
  } catch (const uno::Exception&) {
  }
}

Status RunProcedure(OfficeSession& session, const Reference<css::frame::XModel>& document, std::u16string_view name,
                    ModuleKind kind, bool raise) {
  const std::string call = "running " + MessageOf(ToOUString(name));
  const TimedCall timed(call);
  try {
    const OUString uri = [&] {
      const TimedCall finding("finding the procedure");
      return FindProcedure(document, name, kind);
    }();
    if (uri.isEmpty()) return kOk;
    const Reference<css::script::provider::XScriptProviderSupplier> supplier(document, UNO_QUERY);
    if (!supplier.is()) return Status(code::kFail, call, "the document has no script provider");
    const Reference<css::script::provider::XScript> script = supplier->getScriptProvider()->getScript(uri);
    if (!script.is()) return Status(code::kFail, call, "no such script");
    const std::vector<Reference<css::frame::XFrame>> ide_before = BasicIdeFrames(session);
    Sequence<sal_Int16> out_index;
    Sequence<Any> out;
    script->invoke({}, out_index, out);
    bool stopped = false;
    for (const Reference<css::frame::XFrame>& ide : BasicIdeFrames(session)) {
      if (std::find(ide_before.begin(), ide_before.end(), ide) != ide_before.end()) continue;
      stopped = true;
      const Reference<css::util::XCloseable> closeable(ide, UNO_QUERY);
      if (closeable.is()) closeable->close(true);
    }
    if (stopped && raise) ShowAndRaise(document);
    return stopped ? Status(code::kFail, call, "stopped on a run-time error") : kOk;
  } catch (const uno::Exception& e) {
    return Status(code::kFail, call, MessageOf(e.Message));
  }
}

}  // namespace spc::libreoffice
