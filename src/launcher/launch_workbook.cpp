// LaunchWorkbook: opens the chosen workbook in a new, visible instance of the
// spreadsheet application, runs its automatic open macros and unloads the
// window; or, when it cannot, tells the user why and unloads the window.
#include <string>

#include "launcher/form3.h"
#include "support/resume.h"

namespace spc {

namespace {

OpenOptions OpenOptionsWithPassword() {
  OpenOptions options;
  options.fill(Variant::Omitted());
  options[kOpenPassword] = Variant::String(std::u16string(text::kWorkbookPassword));
  return options;
}

}  // namespace

Status Form3::ShowMessage(std::u16string_view prompt) {
  return services_.toolkit.MessageBox(std::u16string(prompt), kOkOnly, std::u16string(text::kMessageTitle)).status();
}

void Form3::LaunchWorkbook() {
  Toolkit& tk = services_.toolkit;
  SpreadsheetAutomation& spreadsheet = services_.spreadsheet;
  auto global = [&] { return services_.spreadsheetGlobal.Get([&] { return spreadsheet.CreateGlobal(); }); };

  // Switch the spreadsheet application's alerts off through its global object.
  Statement([&]() -> Status {
    SPC_TRY_ASSIGN(SpreadsheetGlobal* const g, global());
    SPC_TRY_ASSIGN(const std::unique_ptr<Application> app, g->GetApplication());
    SPC_TRY_ASSIGN(Application* const a, Deref(app));
    return a->PutDisplayAlerts(kLocaleEnglishUS, kVariantFalse);
  });

  // The presence test. When the test itself fails, the file is taken as present.
  const bool present = BranchTest([&]() -> Expected<bool> {
    SPC_TRY_ASSIGN(std::u16string path, tk.Caption(ControlId::kLabel1));
    return Exists(std::move(path)) != kVariantFalse;
  });

  if (!present) {
    outcome_ = Outcome::kFileAbsent;
    Statement([&] { return ShowMessage(text::kFileAbsent); });
    Statement([&] { return tk.UnloadWindow(); });
    return;
  }

  // A new instance of the spreadsheet application, owned by the window.
  const bool started = Statement([&]() -> Status {
    SPC_TRY_ASSIGN(std::unique_ptr<Application> app, spreadsheet.CreateApplication());
    SPC_TRY(Deref(app).status());
    spreadsheetApp_ = std::move(app);
    return kOk;
  });

  if (!started) {
    // Without an application there is nothing to make visible or open in.
    outcome_ = Outcome::kSpreadsheetNotStarted;
    Statement([&] { return ShowMessage(text::kSpreadsheetNotStarted); });
  } else {
    Statement([&]() -> Status {
      SPC_TRY_ASSIGN(Application* const app, Deref(spreadsheetApp_));
      return app->PutVisible(kLocaleEnglishUS, kVariantTrue);
    });

    // Open the workbook with the fixed password. The workbook returned is
    // released unused.
    const Status opened = StatementStatus([&]() -> Status {
      SPC_TRY_ASSIGN(const std::u16string path, tk.Caption(ControlId::kLabel1));
      SPC_TRY_ASSIGN(Application* const app, Deref(spreadsheetApp_));
      SPC_TRY_ASSIGN(const std::unique_ptr<Workbooks> workbooks, app->GetWorkbooks());
      SPC_TRY_ASSIGN(Workbooks* const collection, Deref(workbooks));
      return collection->Open(path, OpenOptionsWithPassword(), kLocaleEnglishUS).status();
    });

    if (!opened) {
      // Another workbook may be active: its macros must not run in place of
      // the one that failed to open. An application that stayed busy keeps
      // the workbook, as it is, and says so; one that stayed busy turning
      // the launcher's calls away never had it, and says that.
      const bool busy = opened.code() == code::kBusy;
      const bool turnedAway = opened.code() == code::kTurnedAway;
      outcome_ = busy || turnedAway ? Outcome::kSpreadsheetBusy : Outcome::kWorkbookNotOpened;
      Statement([&] {
        return ShowMessage(busy         ? text::kSpreadsheetBusy
                           : turnedAway ? text::kSpreadsheetBusyNothingOpened
                                        : text::kWorkbookNotOpened);
      });
    } else {
      outcome_ = Outcome::kHandedOver;
      // Run the automatic open macros of the active workbook.
      const Status macros = StatementStatus([&]() -> Status {
        SPC_TRY_ASSIGN(SpreadsheetGlobal* const g, global());
        SPC_TRY_ASSIGN(const std::unique_ptr<Workbook> active, g->GetActiveWorkbook());
        SPC_TRY_ASSIGN(Workbook* const workbook, Deref(active));
        return workbook->RunAutoMacros(kAutoOpen, kLocaleEnglishUS);
      });
      // The workbook stays open either way; the user is told why its macros
      // did not run to their end when it is not for a reason of theirs (an
      // application that turned them away stayed busy all the same).
      if (macros.code() == code::kMacrosDisabled) {
        outcome_ = Outcome::kMacrosDisabled;
        Statement([&] { return ShowMessage(text::kMacrosDisabled); });
      } else if (macros.code() == code::kBusy || macros.code() == code::kTurnedAway) {
        outcome_ = Outcome::kSpreadsheetBusy;
        Statement([&] { return ShowMessage(text::kSpreadsheetBusy); });
      }
    }
  }

  Statement([&] { return tk.UnloadWindow(); });
}

}  // namespace spc
