// The run time of the Linux desktop: Qt readied for the launcher (French
// texts, icons, style), then the program (launcher/program.h) on Qt's
// window, dialog and message box.
#pragma once

#include <functional>

#include "platform/posix/end_request.h"
#include "platform/spreadsheet.h"

namespace spc::app {

// Runs the launcher inside an existing QApplication and returns the process's
// exit status. Load runs once; when it returns, the window is gone (unloaded
// by the launcher, or by the program after it should that unload have
// failed: a frameless full-screen window must never outlive the run).
// `whileChoosing`, when given, is called a few times a second while the Open
// dialog is on screen, with the file the dialog names then. When the launcher is asked to end (`end`), its own
// waits on the file system stop.
int Run(SpreadsheetAutomation& spreadsheet, std::function<void(const std::u16string&)> whileChoosing = {},
        posix::EndRequest end = {});

}  // namespace spc::app
