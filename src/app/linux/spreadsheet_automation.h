// The spreadsheet automation the Linux desktop uses.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/posix/end_request.h"
#include "platform/spreadsheet.h"

namespace spc::app {

// The spreadsheet application of the Linux desktop, and how to ready it
// while the user chooses the workbook.
struct DesktopSpreadsheet {
  std::unique_ptr<SpreadsheetAutomation> automation;
  // Readies the application without waiting for it, called a few times a
  // second while the Open dialog is up with the file the dialog names then;
  // empty where there is nothing to ready.
  std::function<void(const std::u16string&)> prepare;
};

// LibreOffice Calc when the program is built with it; otherwise an
// automation whose objects cannot be created (class not registered), so the
// user is told that the spreadsheet application could not be started.
// When the launcher is asked to end (`end`, EndSignals), a wait for the
// office gives up. Needs a QApplication.
DesktopSpreadsheet MakeSpreadsheetAutomation(posix::EndRequest end);

}  // namespace spc::app
