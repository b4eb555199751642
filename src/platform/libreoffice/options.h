// The LibreOffice backend's settings, and the user's defaults.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/office_questions.h"
#include "platform/office_rules/run_bounds.h"
#include "platform/posix/end_request.h"

namespace spc::libreoffice {

// A bound of the rules' one set of bounds, as the options give it.
inline std::chrono::milliseconds Milliseconds(office::RunBounds::Duration bound) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(bound);
}

// Where and how the office is reached.
struct Options {
  // The UNO pipe of the user's office (see DefaultPipeName()).
  std::string pipeName;
  // The program that starts the office, looked up on the PATH.
  std::string soffice = "soffice";
  // How long a started office may take to answer, all waits of a run
  // together. Its first start in a fresh profile takes tens of seconds on a
  // slow machine.
  std::chrono::milliseconds startTimeout = Milliseconds(office::RunBounds{}.start);
  // How long a call into the office may go on while the office gives no
  // sign of life (its main loop runs no callback): a stuck office. An office
  // that shows a dialog or runs a macro gives signs of life, however long
  // its user takes.
  std::chrono::milliseconds callTimeout = Milliseconds(office::RunBounds{}.silence);
  // How long a call may go on while the office stays busy without progress
  // (a macro that loops for ever, a share that never answers): the workbook
  // is then left to the office as it is.
  std::chrono::milliseconds busyCeiling = Milliseconds(office::RunBounds{}.ceiling);
  // How long to wait for an office that already ran, once the started
  // soffice has handed its arguments over to it and exited.
  std::chrono::milliseconds handOverTimeout = Milliseconds(office::RunBounds{}.handOver);
  // Tells when the office started for the run shows a question to its user:
  // the wait for it then goes on, however long the user takes, and the time
  // the question is up does not count against startTimeout. None where the
  // desktop's windows cannot be seen: the start is then bound by
  // startTimeout alone.
  std::shared_ptr<OfficeQuestions> questions;
  // Variables (NAME=value) set for an office the launcher starts, over the
  // launcher's own environment: where the desktop sees the questions of
  // X11 windows only, that office is put on the session's X display.
  std::vector<std::string> officeEnvironment;
  // The launcher's request to end (a signal): a wait for the office then
  // gives up at once.
  posix::EndRequest end;
  // Called on the launcher's thread, at least ten times a second, while it
  // waits for the office: its window repaints meanwhile.
  std::function<void()> whileWaiting;
  // The password the launcher opens its workbooks with: when given, the
  // workbook the Open dialog names is loaded ahead with it while the user
  // chooses (workbook_preload.h).
  std::optional<std::u16string> preloadPassword;
};

// Options for the user's own office: a per-user, per-profile pipe.
Options DefaultOptions();

}  // namespace spc::libreoffice
