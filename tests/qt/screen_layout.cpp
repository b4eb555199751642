/*
 * Registers a poll for the modal file dialog, then runs the launcher; inside the dialog's loop it
 * records the dialog, Form3 and its control geometries, and rejects the dialog so the run can
 * return its status.
 */
#include "screen_layout.h"

#include <QFileDialog>
#include <QWidget>

#include "app/linux/run_time.h"
#include "play_user.h"

namespace spc::qt {

SeenLayout RunToTheDialog(testing::SpreadsheetDouble& spreadsheet, std::function<void(QWidget* form)> look) {
  SeenLayout seen;
  // Registered before app::Run, so the poll fires inside the dialog's modal loop; `seen` outlives
  // it.
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    seen.dialog = dialog->frameGeometry();
    if (QWidget* form = TopLevel(QStringLiteral("Form3"))) {
      seen.window = form->frameGeometry();
      seen.windowDevicePixelRatio = form->devicePixelRatioF();
      for (const char* name : {"Label1", "Picture1", "Picture2", "Picture3", "Picture4", "Picture5"}) {
        // A missing control leaves no map entry.
        if (auto* control = form->findChild<QWidget*>(QLatin1String(name))) {
          seen.controls[QLatin1String(name)] = control->geometry();
        }
      }
      if (look) look(form);
    }
    dialog->reject();
  });
  seen.status = app::Run(spreadsheet);
  return seen;
}

}  // namespace spc::qt
