// What a run does with the workbook its user chose, given what the office
// already holds: the rule that Workbooks.Open of the LibreOffice backend
// follows.
//
// A workbook is loaded once: one that is already open is not loaded again
// and its open event does not run again; it only comes to the front. One that
// a run which gave up left loaded hidden, which nothing has shown, is what
// that run would have made of it had it gone on: shown for the first time,
// with its macros, and its open event run.
#pragma once

namespace spc::office {

// The workbook in the office when the run asks for it.
enum class Found {
  kNotOpen,
  kLeftHidden,  // loaded hidden by a run that gave up, and never shown
  kOpen,        // open and shown
};

struct OpenPlan {
  // Loaded from its file (hidden, macros off).
  bool load = false;
  // Shown for the first time: its macros come alive for its user then. Else,
  // when the application is visible, it is only brought to the front.
  bool firstShow = false;
  // Its Workbook_Open runs, as when the workbook is opened by hand.
  bool openEvent = false;
};

OpenPlan PlanOpen(Found found);

}  // namespace spc::office
