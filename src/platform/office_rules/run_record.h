// What a run did to the office, kept by the run (not by its connection, which
// may be given up or made anew): the record the objects of the automation
// write as they load and open the user's workbook, and the rule that reads it
// at the end of the run to decide what becomes of the office.
#pragma once

#include <atomic>

namespace spc::office {

struct RunRecord {
  // A load of the user's workbook was asked of the office and has not been
  // answered; it stays set when the call was given up in the middle of the
  // load, which goes on in the office. Set on the office's main thread.
  std::atomic<bool> loadUnderWay{false};
  // A workbook was opened (or found open) through the run: the office holds a
  // document of its user's.
  std::atomic<bool> openedWorkbook{false};
  // The workbooks of the run that were shown to the user.
  std::atomic<int> shownWorkbooks{0};
};

// What the run knows of the office when it ends.
struct EndFacts {
  // The run started an office, and that soffice stayed to be the office (it
  // did not hand over to one that already ran).
  bool startedIt = false;
  // That office still runs.
  bool stillRuns = false;
  // The run has a connection to it that was not given up.
  bool connected = false;
};

enum class AtEnd {
  kLeave,           // the office stays as it is
  kAskWhatItHolds,  // asked (bounded) whether it holds any document: Decide again with the answer
  kTerminate,       // asked to end (bounded), and made to end if it does not
  kForce,           // made to end at once, with its processes and its pipe
};

// An office is ended only when this run started it for the launcher alone:
// one that ran before, that holds a workbook of the run's or is loading one
// (also a load given up halfway, which goes on in it), or that holds any
// document, is the user's and stays. One that never answered, stopped
// answering or was left in the middle of a call holds nothing this run gave
// it and is made to end.
AtEnd OfficeAtEnd(const EndFacts& facts, const RunRecord& record);
// The same once the office has said whether it holds any document (an
// office that did not say counts as holding one).
AtEnd OfficeAtEndHolding(bool holdsDocuments);

}  // namespace spc::office
