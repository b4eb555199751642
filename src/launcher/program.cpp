// The program on every desktop: Form3 made from its definition, its Load
// event raised once, and the run's end.
#include "platform/program.h"

#include <string>

#include "launcher/form3.h"
#include "launcher/window_model.h"

namespace spc {

namespace {

// The Open dialog as Form3 sees it: the platform's own, its failures named
// after the member called, and, once the user has closed it on a file name,
// the wait cursor over the window while the launch begins.
class ChooserWithBusyCursor final : public OpenDialog {
 public:
  ChooserWithBusyCursor(OpenDialog& dialog, WindowModel& window) : dialog_(dialog), window_(window) {}

  Status PutProperty(DispId id, const Variant& value) override {
    return dialog_.PutProperty(id, value).Named(Member("put", id));
  }
  Expected<Variant> GetProperty(DispId id) override {
    Expected<Variant> value = dialog_.GetProperty(id);
    if (!value) return value.status().Named(Member("get", id));
    return value;
  }
  Status Invoke(DispId id) override {
    SPC_TRY(dialog_.Invoke(id).Named(Member("call", id)));
    if (id == dispid::kShowOpen && ChoseAFile()) window_.ShowBusy();
    return kOk;
  }

 private:
  static std::string Member(const char* verb, DispId id) {
    return std::string("CommonDialog1.") + verb + " " + std::to_string(id);
  }

  bool ChoseAFile() {
    const Expected<Variant> name = dialog_.GetProperty(dispid::kFileName);
    if (!name) return false;
    const Expected<std::u16string> text = ToString(*name);
    return text.ok() && !text->empty();
  }

  OpenDialog& dialog_;
  WindowModel& window_;
};

}  // namespace

int RunProgram(const ProgramParts& parts) {
  WindowModel window(parts.window, parts.system);
  ChooserWithBusyCursor commonDialog1(parts.commonDialog1, window);
  SharedObject<SpreadsheetGlobal> spreadsheetGlobal;
  Platform platform{window, commonDialog1, parts.spreadsheet, spreadsheetGlobal};

  // The window exists, hidden, before Load runs; when it cannot be made,
  // Load's statements fail one by one and the run ends.
  (void)window.LoadWindow();

  int exitCode = 0;
  {
    Form3 form(platform);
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
