// The program on every desktop: Form3 made from its definition, its Load
// event raised once, and the run's end.
#include "launcher/program.h"

#include "launcher/form3.h"
#include "launcher/open_dialog.h"
#include "launcher/window_model.h"

namespace spc {

int RunProgram(const ProgramParts& parts) {
  WindowModel window(parts.window, parts.system);
  CommonDialog commonDialog1(parts.openDialog, window);
  SharedObject<SpreadsheetGlobal> spreadsheetGlobal;
  Services services{window, commonDialog1, parts.spreadsheet, spreadsheetGlobal};

  // The window exists, hidden, before Load runs; when it cannot be made,
  // Load's statements fail one by one and the run ends.
  (void)window.LoadWindow();

  int exitCode = 0;
  {
    Form3 form(services);
    form.Load();
    exitCode = static_cast<int>(form.outcome());
    // The window instance, and with it the spreadsheet instance's
    // reference, goes here.
  }
  // Form3 is the only window: the run ends here whether or not its unload
  // succeeded inside Load.
  (void)window.UnloadWindow();
  return exitCode;
}

}  // namespace spc
