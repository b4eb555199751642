// Running a procedure of a document's VBA project inside the office.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <string_view>

#include "platform/libreoffice/macro_lookup.h"
#include "platform/libreoffice/office_session.h"
#include "support/status.h"

namespace spc::libreoffice {

// Runs the procedure `name` of the document when it has one, through the
// document's script provider; a document without it is no failure. The
// procedure's own errors are the office's to report: the call returns once
// its user has closed the office's error box. The Basic IDE that such an
// error opened is closed again and the workbook brought back in front (when
// `raise`), so that the user is left with the workbook rather than the
// macro's source; the run then counts as failed.
//
// Both here run inside work on the office's main thread
// (OfficeSession::OnMainThread): a macro activates sheets and windows, a
// stopped one opens the Basic IDE and its error box, and closing that IDE
// activates the workbook's frame again.
Status RunProcedure(OfficeSession& session, const css::uno::Reference<css::frame::XModel>& document,
                    std::u16string_view name, ModuleKind kind, bool raise);

// Shows the document's window and brings it to the front. Activating the
// frame sets its menu bar, whose Paste entry asks the system clipboard for
// what it holds: with the GTK plugin that runs GLib's main loop, which only
// the office's main thread can run while a remote call waits.
void ShowAndRaise(const css::uno::Reference<css::frame::XModel>& document);

}  // namespace spc::libreoffice
