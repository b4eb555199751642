// A workbook's macros, live for its user once the launcher hands it over.
//
// The launcher loads a workbook with macro execution off, so that the office
// runs none of its macros by itself: Workbook_Open runs once after the load
// and Auto_Open only when asked. A document keeps that mode for its whole
// life, though, and the office then refuses every macro call it makes later
// on its own: the workbook's event handlers (Worksheet_Change and the
// others), the macros of its buttons and shapes, its macros in the office's
// menu. So once the workbook is shown, its macros are allowed for the rest
// of its life, as when its user allows them: through the document's own
// media descriptor (XModel::attachResource), which the office reads at each
// macro call. The office's security setting and every other document are
// left as they are.
//
// The office's VBA event processor passes the user's actions on only once it
// has seen the document's OnLoad event, which the office raises (after the
// load, on its main loop) when the document first shows in a frame that is
// not hidden; the processor then runs Workbook_Open and Auto_Open as far as
// the document's mode allows. So the workbook is shown with its macros still
// off, the open event is waited for until every listener has had it, and
// only then are the macros allowed: the office runs neither macro by itself,
// and its events run each handler once.
#pragma once

#include <chrono>
#include <com/sun/star/frame/XModel.hpp>

#include "platform/libreoffice/office_session.h"
#include "support/status.h"

namespace spc::libreoffice {

// How long the office may take to raise and deal with the open event of a
// workbook it has just shown, while it answers.
inline constexpr std::chrono::seconds kOpenEventBound{30};

// Shows the workbook (loaded hidden, with macro execution off) and brings it
// to the front; once the office has dealt with its open event, allows its
// macros. Fails, leaving the macros off, when the office raised no open event
// within `bound`; the workbook is shown either way.
Status ShowWithMacros(OfficeSession& session, const css::uno::Reference<css::frame::XModel>& document,
                      std::chrono::milliseconds bound = kOpenEventBound);

// Whether the office lets the document run its macros.
bool MacrosAllowed(const css::uno::Reference<css::frame::XModel>& document);

}  // namespace spc::libreoffice
