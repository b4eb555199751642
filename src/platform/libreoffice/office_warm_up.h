// Readying an office the launcher started for the first workbook it loads.
#pragma once

#include "platform/libreoffice/office_session.h"

namespace spc::libreoffice {

// Hands the office's main thread, without waiting, the work that the first
// load of a workbook would otherwise do: Calc's module, a spreadsheet
// document's VBA support and the Excel import filter's library are loaded,
// through a hidden empty spreadsheet that is closed again. Nothing shows and
// no document is left. Only for an office started for the run: the user's
// own office is never touched.
void WarmUp(OfficeSession& session);

}  // namespace spc::libreoffice
