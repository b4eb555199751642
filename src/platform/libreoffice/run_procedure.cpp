#include "platform/libreoffice/run_procedure.h"

#include <algorithm>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/FrameSearchFlag.hpp>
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

// The office's frames, its windows' and theirs, in one call: every call is a
// round trip to the office, and an office where the user works has many.
std::vector<Reference<css::frame::XFrame>> Frames(OfficeSession& session) {
  try {
    const Sequence<Reference<css::frame::XFrame>> all =
        session.desktop()->getFrames()->queryFrames(css::frame::FrameSearchFlag::CHILDREN);
    return {all.begin(), all.end()};
  } catch (const uno::Exception&) {
    return {};
  }
}

// Whether `frame` is one of `frames`. The office's connection hands out one
// object per frame for as long as one is held, so the same frame is the
// same pointer; only a frame not found so is compared the slow way, by its
// identity in the office.
bool Among(const Reference<css::frame::XFrame>& frame, const std::vector<Reference<css::frame::XFrame>>& frames) {
  const auto same = [&](const Reference<css::frame::XFrame>& other) { return other.get() == frame.get(); };
  return std::any_of(frames.begin(), frames.end(), same) ||
         std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// Whether `frame` shows the office's Basic IDE: a macro that stops on a
// run-time error opens the IDE at the failing line, behind the office's
// error box.
bool ShowsBasicIde(const Reference<css::frame::XFrame>& frame) {
  try {
    const Reference<css::frame::XController> controller = frame.is() ? frame->getController() : nullptr;
    const Reference<css::lang::XServiceInfo> model(controller.is() ? controller->getModel() : nullptr, UNO_QUERY);
    return model.is() && model->supportsService("com.sun.star.script.BasicIDE");
  } catch (const uno::Exception&) {
    return false;  // a window closed meanwhile
  }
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
    const std::vector<Reference<css::frame::XFrame>> before = Frames(session);
    Sequence<sal_Int16> out_index;
    Sequence<Any> out;
    script->invoke({}, out_index, out);
    // A Basic IDE that the macro opened: a window that was not there before.
    bool stopped = false;
    for (const Reference<css::frame::XFrame>& frame : Frames(session)) {
      if (Among(frame, before) || !ShowsBasicIde(frame)) continue;
      stopped = true;
      const Reference<css::util::XCloseable> closeable(frame, UNO_QUERY);
      if (closeable.is()) closeable->close(true);
    }
    if (stopped && raise) ShowAndRaise(document);
    return stopped ? Status(code::kFail, call, "stopped on a run-time error") : kOk;
  } catch (const uno::Exception& e) {
    return Status(code::kFail, call, MessageOf(e.Message));
  }
}

}  // namespace spc::libreoffice
