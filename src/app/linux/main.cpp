// The launcher's entry point on the Linux desktop. It hands over to the run
// time and ends with the exit status of the run. No command-line option is
// read: the application is given only the program's name.
#include <QApplication>

#include "app/linux/end_signals.h"
#include "app/linux/run_time.h"
#include "app/linux/spreadsheet_automation.h"
#include "platform/qt/session.h"

int main(int argc, char* argv[]) {
  char fallbackName[] = "spc-launcher";
  char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName;
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  // X11 where the session has it, else Wayland, before Qt picks a platform;
  // the processes the launcher starts get the session's own environment.
  spc::qt::SessionPlatform session;
  QApplication application(qtArgc, qtArgv);
  session.Restore();
  QGuiApplication::setDesktopFileName(QStringLiteral("spc-launcher"));

  // A signal to end ends the run as its normal end does; the office that the
  // run started for nothing is ended when the automation goes, at the end.
  spc::app::EndSignals endSignals;
  spc::app::DesktopSpreadsheet spreadsheet = spc::app::MakeSpreadsheetAutomation(endSignals.request());
  // The office starts while the user chooses the workbook.
  const int status = spc::app::Run(*spreadsheet.automation, spreadsheet.prepare, endSignals.request());
  // A run ended by a signal says so, as a shell does: 128 + the signal.
  return endSignals.received() != 0 ? 128 + endSignals.received() : status;
}
