// The services Form3 runs on: everything the launcher's logic asks of the
// platform it runs on, made by the program (launcher/program.cpp).
#pragma once

#include "launcher/open_dialog.h"
#include "launcher/toolkit.h"
#include "platform/spreadsheet.h"
#include "support/shared_object.h"

namespace spc {

struct Services {
  Toolkit& toolkit;
  OpenDialog& commonDialog1;
  SpreadsheetAutomation& spreadsheet;
  // The spreadsheet application's global object, shared by the process.
  SharedObject<SpreadsheetGlobal>& spreadsheetGlobal;
};

}  // namespace spc
