// The program every desktop runs, written once in the core
// (launcher/program.cpp): its entry point makes the platform's parts and
// hands them over here.
#pragma once

#include "platform/native_open_dialog.h"
#include "platform/native_system.h"
#include "platform/native_window.h"
#include "platform/spreadsheet.h"

namespace spc {

struct ProgramParts {
  NativeWindow& window;
  NativeSystem& system;
  NativeOpenDialog& openDialog;
  SpreadsheetAutomation& spreadsheet;
};

// Makes Form3 from its definition (hidden), raises its Load event, and
// returns the process's exit status once Load has returned. The window is
// gone by then, whether Load unloaded it or not: a frameless full-screen
// window must never outlive the run. From the choice of a workbook the wait
// cursor shows, until a message box or the end.
int RunProgram(const ProgramParts& parts);

}  // namespace spc
